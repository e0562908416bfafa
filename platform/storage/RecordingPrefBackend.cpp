/*
 * Plays the part of stored preferences in memory for a PrefStore. Write applies an accepted change
 * set to the shared Disk and logs it there, Load replays the Disk's values into a store, and the
 * Disk's flags decide whether writes and flushes are refused.
 */
#include "platform/storage/RecordingPrefBackend.h"

#include <algorithm>

namespace lap {

void RecordingPrefBackend::Load(const LoadSink& sink) {
    for (const auto& [key, v] : disk_->values) {
        switch (v.type) {
            case PrefType::Int: sink(key, PrefValueView::OfInt(v.i)); break;
            case PrefType::Float: sink(key, PrefValueView::OfFloat(v.f)); break;
            case PrefType::String: sink(key, PrefValueView::OfString(v.str)); break;
        }
    }
}

bool RecordingPrefBackend::Write(const PrefChangeSet& changes) {
    // Refusing before anything is touched keeps the write all-or-nothing. error_ is not reset by a
    // later success.
    if (disk_->full) {
        ++disk_->refusedWrites;
        error_ = "the disk is full (simulated)";
        return false;
    }
    WriteRecord record;
    record.clearAll = changes.clearAll;
    // The clear comes first, or it would wipe the values written by the same change set.
    if (changes.clearAll) disk_->values.clear();
    for (const PrefChange& c : changes.changes) {
        if (c.deleted) {
            disk_->values.erase(std::string(c.key));
            // Recorded even if the key was not stored.
            record.deleted.emplace_back(c.key);
            continue;
        }
        StoredValue v;
        v.type = c.value.type;
        v.i = c.value.i;
        v.f = c.value.f;
        v.str.assign(c.value.str);
        disk_->values[std::string(c.key)] = std::move(v);
        record.keys.emplace_back(c.key);
    }
    // The store hands over changes in no fixed order, so sorting makes records comparable.
    std::sort(record.keys.begin(), record.keys.end());
    std::sort(record.deleted.begin(), record.deleted.end());
    disk_->writes.push_back(std::move(record));
    disk_->wantsEverything = false;
    return true;
}

bool RecordingPrefBackend::Flush() {
    if (disk_->full) {
        error_ = "the disk is full (simulated)";
        return false;
    }
    ++disk_->flushes;
    return true;
}

}  // namespace lap
