/*
 * Holds typed values in a hash map and turns the changes since the last commit into one change
 * list for the backend. A setter drops a write of the value already held; other writes go through
 * afterWrite() and markDirty(), which queues the entry in dirty_. commit() builds the list from
 * that queue, or from the whole map when the backend wants everything, and settles the queue only
 * after Write succeeds. With a backend, a deleted key stays in the map as a dead entry until then,
 * hidden from reads. dirty_ points into map_, so an entry must not be removed while the queue is
 * still going to be used.
 */
#include "platform/storage/PrefStore.h"

#include "platform/core/Log.h"

#include <atomic>
#include <bit>
#include <cstring>

namespace lap {

namespace {

// Not owned: whoever calls SetCurrent keeps the store alive, and the destructor resets this
// pointer so that Current() falls back to the memory store.
PrefStore* gCurrent = nullptr;
std::atomic<uint64_t> gNextId{1};

PrefStore& memoryStore() {
    static PrefStore store;
    return store;
}

}  // namespace

const char* PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int: return "int";
        case PrefType::Float: return "float";
        case PrefType::String: return "string";
    }
    return "?";
}

PrefValueView PrefStore::Entry::view() const {
    switch (type) {
        case PrefType::Int: return PrefValueView::OfInt(i);
        case PrefType::Float: return PrefValueView::OfFloat(f);
        case PrefType::String: return PrefValueView::OfString(str);
    }
    return {};
}

PrefStore::PrefStore() : id_(gNextId.fetch_add(1)) {}

PrefStore::PrefStore(std::unique_ptr<PrefBackend> backend) : PrefStore() { Attach(std::move(backend)); }

PrefStore::~PrefStore() {
    if (gCurrent == this) gCurrent = nullptr;
}

PrefStore& PrefStore::Current() { return gCurrent != nullptr ? *gCurrent : memoryStore(); }

void PrefStore::SetCurrent(PrefStore* store) { gCurrent = store; }

// --- backend ------------------------------------------------------------------------------------

void PrefStore::Attach(std::unique_ptr<PrefBackend> backend) {
    backend_ = std::move(backend);
    failing_ = false;
    failuresInRow_ = 0;
    // Deletions pending for an earlier backend mean nothing to this one.
    dirty_.clear();
    clearAll_ = false;
    // Dead entries exist only to carry a deletion to the old backend. With dirty_ already empty,
    // no queued pointer is left dangling by erasing them.
    std::erase_if(map_, [](const Map::value_type& kv) { return !kv.second.live; });
    // The flags must match the emptied queue: markDirty() skips an entry whose flag is set, so a
    // stale flag would keep that key out of later commits.
    for (auto& kv : map_) kv.second.dirty = false;
    if (!backend_) return;
    // Whatever was set before the backend came is not in it yet: memory wins and is written.
    for (auto& kv : map_) markDirty(kv);
    // Loading comes after the marking, so only keys that were in memory first are queued. Loaded
    // entries stay clean, and attaching to an empty store causes no write of its own.
    loadFrom(*backend_);
    // A backend that could not use its storage has said so in the log already: the first failed
    // commit is not a new failure to report.
    failing_ = !backend_->problem().empty();
}

void PrefStore::loadFrom(PrefBackend& backend) {
    backend.Load([this](std::string_view key, const PrefValueView& v) {
        Entry& e = slot(key);
        if (e.live) return;  // set in memory before the backend was attached
        e.live = true;
        ++liveCount_;
        e.type = v.type;
        switch (v.type) {
            case PrefType::Int: e.i = v.i; break;
            case PrefType::Float: e.f = v.f; break;
            case PrefType::String: e.str.assign(v.str); break;
        }
    });
}

// --- reads --------------------------------------------------------------------------------------

const PrefStore::Entry* PrefStore::find(std::string_view key) const {
    auto it = map_.find(key);
    // A dead entry counts as absent for every read that goes through here, though it is still in
    // the map.
    if (it == map_.end() || !it->second.live) return nullptr;
    return &it->second;
}

int32_t PrefStore::GetInt(std::string_view key, int32_t absent) const {
    const Entry* e = find(key);
    return e != nullptr && e->type == PrefType::Int ? e->i : absent;
}

float PrefStore::GetFloat(std::string_view key, float absent) const {
    const Entry* e = find(key);
    return e != nullptr && e->type == PrefType::Float ? e->f : absent;
}

std::string PrefStore::GetString(std::string_view key, std::string_view absent) const {
    const Entry* e = find(key);
    return e != nullptr && e->type == PrefType::String ? e->str : std::string(absent);
}

const std::string* PrefStore::FindString(std::string_view key) const {
    const Entry* e = find(key);
    return e != nullptr && e->type == PrefType::String ? &e->str : nullptr;
}

bool PrefStore::HasKey(std::string_view key) const { return find(key) != nullptr; }

std::optional<PrefType> PrefStore::TypeOf(std::string_view key) const {
    const Entry* e = find(key);
    if (e == nullptr) return std::nullopt;
    return e->type;
}

void PrefStore::ForEach(const std::function<void(std::string_view, const PrefValueView&)>& visit) const {
    for (const auto& [key, e] : map_)
        if (e.live) visit(key, e.view());
}

// --- writes -------------------------------------------------------------------------------------

PrefStore::Entry& PrefStore::slot(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) it = map_.emplace(std::string(key), Entry{}).first;
    return it->second;
}

void PrefStore::markDirty(Map::value_type& kv) {
    // The flag keeps an entry in the queue at most once, as PrefChangeSet requires of its keys.
    // Without a backend nothing is queued, so dirty_ cannot grow in a memory-only store.
    if (!backend_ || kv.second.dirty) return;
    kv.second.dirty = true;
    // Keeping the address is sound because unordered_map does not move its elements on a rehash;
    // only erasing the entry ends it.
    dirty_.push_back(&kv);
}

void PrefStore::afterWrite(Map::value_type& kv, bool wasLive) {
    // Also revives a dead entry. A key deleted and then set before the commit is already queued,
    // and goes out once, as a value instead of a deletion.
    if (!wasLive) {
        kv.second.live = true;
        ++liveCount_;
    }
    markDirty(kv);
}

void PrefStore::SetInt(std::string_view key, int32_t value) {
    auto it = map_.find(key);
    // The live test matters: a dead entry keeps its old number, so deleting a key that holds 5 and
    // then setting 5 has to pass as a change, or the key would stay deleted.
    if (it != map_.end() && it->second.live && it->second.type == PrefType::Int && it->second.i == value) return;
    if (it == map_.end()) it = map_.emplace(std::string(key), Entry{}).first;
    Entry& e = it->second;
    const bool wasLive = e.live;
    // Keeps str empty for entries that are not strings.
    if (e.type == PrefType::String) e.str = std::string();
    e.type = PrefType::Int;
    e.i = value;
    afterWrite(*it, wasLive);
}

void PrefStore::SetFloat(std::string_view key, float value) {
    auto it = map_.find(key);
    if (it != map_.end() && it->second.live && it->second.type == PrefType::Float &&
        std::bit_cast<uint32_t>(it->second.f) == std::bit_cast<uint32_t>(value))
        return;
    if (it == map_.end()) it = map_.emplace(std::string(key), Entry{}).first;
    Entry& e = it->second;
    const bool wasLive = e.live;
    if (e.type == PrefType::String) e.str = std::string();
    e.type = PrefType::Float;
    e.f = value;
    afterWrite(*it, wasLive);
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
    auto it = map_.find(key);
    if (it != map_.end() && it->second.live && it->second.type == PrefType::String && it->second.str == value) return;
    if (it == map_.end()) it = map_.emplace(std::string(key), Entry{}).first;
    Entry& e = it->second;
    const bool wasLive = e.live;
    e.type = PrefType::String;
    e.str.assign(value);
    afterWrite(*it, wasLive);
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end() || !it->second.live) return;
    // With no backend there is no deletion to pass on and dirty_ is empty, so the entry can be
    // erased at once.
    if (!backend_) {
        map_.erase(it);
        --liveCount_;
        return;
    }
    // Kept as a dead entry until the commit that deletes it from the backend.
    Entry& e = it->second;
    e.live = false;
    e.str = std::string();
    --liveCount_;
    markDirty(*it);
}

void PrefStore::DeleteAll() {
    map_.clear();
    dirty_.clear();
    liveCount_ = 0;
    // One flag stands in for a deletion per key. Keys set after this are queued as usual, and the
    // backend applies them after the clear, so they survive it.
    if (backend_) clearAll_ = true;
}

// --- commits ------------------------------------------------------------------------------------

const std::string& PrefStore::saveProblem() const {
    static const std::string none;
    return backend_ ? backend_->problem() : none;
}

size_t PrefStore::pendingChangeCount() const {
    // Also guards the backend_ access below, since a store without a backend has no pending
    // changes. A DeleteAll followed by two new keys counts as 2 + 1 = 3.
    if (!hasPendingChanges()) return 0;
    if (backend_->wantsEverything()) return liveCount_ + (clearAll_ ? 1 : 0);
    return dirty_.size() + (clearAll_ ? 1 : 0);
}

bool PrefStore::hasPendingChanges() const {
    if (!backend_) return false;
    return clearAll_ || !dirty_.empty() || backend_->wantsEverything();
}

CommitResult PrefStore::Commit() { return commit(false); }

CommitResult PrefStore::CommitNow() { return commit(true); }

CommitResult PrefStore::CommitAndFlush() {
    const CommitResult result = commit(true);
    if (!backend_) return result;
    // Flushes even when the commit had nothing to do, because earlier commits may be written but
    // not yet durable. A failed commit still returns Failed when the flush succeeds.
    if (!backend_->Flush()) {
        Log::Warn("could not flush saved progress to {}: {}", backend_->describe(), backend_->lastError());
        return CommitResult::Failed;
    }
    return result;
}

CommitResult PrefStore::commit(bool force) {
    if (!hasPendingChanges()) return CommitResult::NothingToDo;
    // After a failure, an unforced commit waits: with an interval of 1 s, a call 0.4 s later
    // returns Postponed and leaves the pending changes untouched. A forced commit skips the wait.
    if (failing_ && !force) {
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - lastFailure_).count();
        if (since < retryInterval_) return CommitResult::Postponed;
    }

    scratch_.clear();
    const bool everything = backend_->wantsEverything();
    if (everything) {
        // The backend's storage was replaced or reopened: every live key, plus the deletions still
        // pending. Keys the store never had are left alone unless a DeleteAll is pending.
        scratch_.reserve(map_.size());
        // The dirty test brings in the dead entries, which go out as deletions with an empty
        // value.
        for (const auto& [key, e] : map_)
            if (e.live || e.dirty) scratch_.push_back({key, !e.live, e.live ? e.view() : PrefValueView{}});
    } else {
        for (const Map::value_type* kv : dirty_) {
            const Entry& e = kv->second;
            scratch_.push_back({kv->first, !e.live, e.live ? e.view() : PrefValueView{}});
        }
    }
    // The change list holds views of keys and strings inside map_, so the map must not change
    // until Write has returned.
    const PrefChangeSet set{clearAll_, scratch_};
    if (!backend_->Write(set)) {
        // The queue, its flags and clearAll_ stay as they are on failure. The next attempt builds
        // its list afresh, so a key changed in between is sent with its newest value.
        ++stats_.failedCommits;
        ++failuresInRow_;
        lastFailure_ = std::chrono::steady_clock::now();
        if (!failing_) {
            const std::string& problem = backend_->problem();
            Log::Warn("{}{}could not save progress to {}: {}; keeping {} change(s) in memory and trying again", problem,
                      problem.empty() ? "" : " (", backend_->describe(), backend_->lastError(),
                      scratch_.size() + (clearAll_ ? 1 : 0));
            failing_ = true;
        }
        scratch_.clear();
        return CommitResult::Failed;
    }
    ++stats_.commits;
    stats_.keysWritten += scratch_.size();
    // Cleared before the dead entries are erased below, as its views point into them.
    scratch_.clear();
    if (failing_) {
        Log::Info("saved progress to {} again after {} failed attempt(s)", backend_->describe(), failuresInRow_);
        failing_ = false;
    }
    failuresInRow_ = 0;
    clearAll_ = false;
    // Flags are reset in a pass of their own, while every queued pointer is still valid.
    for (Map::value_type* kv : dirty_) kv->second.dirty = false;
    // Dead entries are gone from the backend now; drop them. (Rare: only after DeleteKey.)
    for (Map::value_type* kv : dirty_)
        if (!kv->second.live) map_.erase(map_.find(std::string_view(kv->first)));
    // Pointers to the entries just erased are still in the queue, so it is emptied before anything
    // can follow them.
    dirty_.clear();
    return CommitResult::Written;
}

}  // namespace lap
