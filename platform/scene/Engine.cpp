/*
 * Drives components through their lifecycle, advances the frame, and destroys objects and switches
 * scenes at controlled points. Attached components are awakened at once or collected in a
 * construction scope, and behaviours then wait in a queue for Start. Frame runs starts, fixed
 * steps, updates, delayed tasks and rendering in that order, then endOfFrame handles queued
 * destruction and scene loads. Hooks can therefore request destruction while the behaviour list is
 * being walked: removed entries become null and are compacted later.
 */
#include "platform/scene/Engine.h"

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap {

namespace {
// The engine the free functions act on. Each engine remembers the one before it and restores it on
// destruction, so nested engines must be destroyed in reverse order of creation.
Engine* gCurrent = nullptr;
}

// Both scenes exist from the start, so active_ can be used before the first load.
Engine::Engine()
    : active_(std::make_unique<Scene>("Empty", -1)), kept_(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      previous_(gCurrent) {
    gCurrent = this;
}

Engine::~Engine() {
    // Runs while this engine is still current, so OnDestroy hooks that call the free functions
    // reach it.
    Shutdown();
    // A worker writes into its PendingLoad, so it must finish before that is freed; destroying a
    // joinable std::thread would also terminate the process.
    for (auto& load : asyncLoads_)
        if (load->worker.joinable()) load->worker.join();
    gCurrent = previous_;
}

Engine& Engine::current() {
    LAP_ASSERT(gCurrent != nullptr, "no Engine exists");
    return *gCurrent;
}

Engine* Engine::currentOrNull() { return gCurrent; }

// --- components and their lifecycle ---------------------------------------------------------

void Engine::onComponentAttached(Component* c) {
    // Attach order is the order in which behaviours get their hooks in each phase.
    if (auto* b = dynamic_cast<Behaviour*>(c)) behaviours_.push_back(b);
    // Inside a scope the component is only noted, so the builder can finish its setup before Awake
    // sees it.
    if (!constructionScopes_.empty()) {
        constructionScopes_.back().push_back(c);
        return;
    }
    awaken(c);
}

void Engine::awaken(Component* c) {
    if (c->destroyed_ || c->destroyPending_) return;
    if (!c->gameObject().activeInHierarchy()) return;  // Awake waits until the object is active
    if (!c->awake_) {
        // Set before the call, so a refresh triggered from within Awake cannot run Awake a second
        // time.
        c->awake_ = true;
        c->Awake();
    }
    refreshEnabled(c);
}

void Engine::refreshEnabled(Component* c) {
    if (c->destroyed_) return;
    // Inside a construction scope nothing runs until the scope closes.
    if (!c->awake_) {
        // First activation goes through awaken, which calls back here with awake_ set, so the
        // recursion ends after one round.
        if (constructionScopes_.empty() && c->gameObject().activeInHierarchy() && !c->destroyPending_) awaken(c);
        return;
    }
    const bool want = !c->destroyPending_ && c->gameObject().activeInHierarchy() && c->wantsEnabled();
    // Hooks run only on a change, which keeps OnEnable and OnDisable paired however often this is
    // called.
    if (want == c->enabledState_) return;
    // Stored before the hook, so a nested refresh compares against the new state.
    c->enabledState_ = want;
    auto* b = dynamic_cast<Behaviour*>(c);
    if (want) {
        c->OnEnable();
        // Start is only queued here. A behaviour toggled before its first Start can be queued
        // twice; runPendingStarts skips the repeat through started_.
        if (b != nullptr && !b->started_) pendingStart_.emplace_back(b);
    } else {
        c->OnDisable();
        // Deactivating the object (not just disabling the behaviour) ends its delayed tasks.
        if (b != nullptr && !c->gameObject().activeInHierarchy()) coroutines_.stopOwner(b);
    }
}

// Scopes form a stack, one list of new components each; every call needs its EndConstruction.
void Engine::BeginConstruction() { constructionScopes_.emplace_back(); }

void Engine::EndConstruction() {
    LAP_ASSERT(!constructionScopes_.empty(), "EndConstruction without BeginConstruction");
    // The scope is taken off the stack before anything is awakened, so components that an Awake
    // attaches are awakened directly instead of joining a finished list.
    std::vector<Component*> created = std::move(constructionScopes_.back());
    constructionScopes_.pop_back();
    if (!constructionScopes_.empty()) {
        // Nested inside another scope: the outer one awakens everything together.
        auto& outer = constructionScopes_.back();
        outer.insert(outer.end(), created.begin(), created.end());
        return;
    }
    // Awake a component only while its object is still alive (an earlier Awake may destroy it).
    std::vector<Ref<Component>> refs(created.begin(), created.end());
    for (auto& r : refs)
        if (Component* c = r.get()) awaken(c);
}

void Engine::runPendingStarts() {
    if (pendingStart_.empty()) return;
    std::vector<Ref<Behaviour>> batch;
    // Behaviours enabled by a Start go into the now empty queue and wait for the next call, so the
    // batch cannot change while it is walked.
    batch.swap(pendingStart_);
    for (auto& r : batch) {
        Behaviour* b = r.get();
        if (b == nullptr || b->started_ || b->destroyPending_) continue;
        if (!b->enabledState_) continue;  // re-queued by OnEnable when it comes back
        // Set first, so being disabled and enabled again inside Start does not queue another one.
        b->started_ = true;
        b->Start();
    }
}

size_t Engine::behaviourCount() const {
    // Slots of destroyed behaviours stay null until compaction and are not counted.
    return static_cast<size_t>(std::count_if(behaviours_.begin(), behaviours_.end(), [](Behaviour* b) { return b != nullptr; }));
}

// --- frame ----------------------------------------------------------------------------------

void Engine::Frame(float realDeltaSeconds) {
    // A NaN, infinite or negative delta would spoil the clocks for good, so it counts as no time
    // passed.
    if (!std::isfinite(realDeltaSeconds) || realDeltaSeconds < 0.0f) realDeltaSeconds = 0.0f;
    // The cap limits how many fixed steps a long stall can cause. Both clocks use the capped
    // value, so unscaledTime falls behind the wall clock after a stall.
    const float capped = std::min(realDeltaSeconds, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = capped;
    time_.deltaTime = capped * time_.timeScale;
    time_.unscaledTime += capped;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    forEachSystem([](EngineSystem& s) { s.OnInputPoll(); });
    // Started before the fixed steps, so newly enabled behaviours take part in this frame's
    // FixedUpdate.
    runPendingStarts();

    // Time not used up by whole steps carries over: with a step of 0.02, an accumulated 0.05 runs
    // two steps and leaves 0.01, a blend of 0.5.
    time_.accumulator += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    // A tiny tolerance keeps 1/60 s frames from drifting a step late through rounding.
    while (step > 0.0 && time_.accumulator >= step - 1e-9) {
        // Because of the tolerance this can leave a tiny negative rest, which the clamp below
        // turns into 0.
        time_.accumulator -= step;
        time_.fixedTime += step;
        fixedStep();
    }
    // What is left of the frame's time past the last step: the blend the frame is drawn at.
    time_.interpolationFactor = step > 0.0 ? static_cast<float>(std::clamp(time_.accumulator / step, 0.0, 1.0)) : 1.0f;

    // Catches behaviours enabled during the fixed steps, so they start before their first Update.
    runPendingStarts();
    // Walked by index because a hook may attach behaviours and reallocate the list. A new one is
    // reached here but gets no Update until it has started.
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (b != nullptr && b->enabledState_ && b->started_) b->Update();
    }
    coroutines_.tick(time_.time, time_.unscaledTime, time_.frameCount);
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (b != nullptr && b->enabledState_ && b->started_) b->LateUpdate();
    }
    // Drawn before endOfFrame, so objects destroyed during this frame still appear in it.
    forEachSystem([](EngineSystem& s) { s.OnRender(); });
    endOfFrame();
}

void Engine::fixedStep() {
    // Steps are numbered across every engine of the process, so a transform's note of the step
    // that moved it never matches another engine's step.
    static uint64_t stepsOfProcess = 0;
    // Incremented before use, so numbers begin at 1 and 0 can mean that no step is running.
    time_.lastFixedStep = ++stepsOfProcess;
    Transform::sSteppingNow_ = time_.lastFixedStep;
    time_.inFixedStep = true;
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (b != nullptr && b->enabledState_ && b->started_) b->FixedUpdate();
    }
    const float dt = time_.fixedDeltaTime;
    // Two separate passes: the after-step hooks begin only when the OnFixedStep pass is over.
    forEachSystem([dt](EngineSystem& s) { s.OnFixedStep(dt); });
    forEachSystem([dt](EngineSystem& s) { s.OnAfterFixedStep(dt); });
    time_.inFixedStep = false;
    Transform::sSteppingNow_ = 0;
}

// A quit request ends the run early, after the frame that raised it.
void Engine::RunFrames(int n, float frameSeconds) {
    for (int i = 0; i < n && !quitRequested_; ++i) Frame(frameSeconds);
}

// The condition is tested before each frame and once after the last, so one that already holds
// runs no frame and maxFrames 0 still gives its current value.
bool Engine::RunUntil(const std::function<bool()>& done, int maxFrames, float frameSeconds) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        if (quitRequested_) return done();
        Frame(frameSeconds);
    }
    return done();
}

void Engine::endOfFrame() {
    forEachSystem([](EngineSystem& s) { s.OnEndOfFrame(); });
    if (!delayedDestroys_.empty()) {
        // Due objects move to the destroy queue, which is emptied just below in the same frame.
        for (auto& d : delayedDestroys_)
            if (d.at <= time_.time)
                if (GameObject* go = d.target.get()) Destroy(go);
        // Also drops entries whose target died before its time came.
        std::erase_if(delayedDestroys_, [this](const Delayed& d) { return d.at <= time_.time || !d.target; });
    }
    processDestroyQueue();
    processAsyncLoads();
    if (requestedScene_ >= 0) {
        const int index = requestedScene_;
        // Cleared before the switch, so a LoadScene issued by the new scene's Awake is kept for
        // the next frame. Since this follows processAsyncLoads, it wins when both switch in one
        // frame.
        requestedScene_ = -1;
        switchScene(index, nullptr);
    }
    if (behavioursDirty_) compactBehaviours();
}

void Engine::compactBehaviours() {
    // Erasing shifts the later entries, which would make a running index loop skip a behaviour;
    // that is why destruction only nulls the slots.
    std::erase(behaviours_, nullptr);
    behavioursDirty_ = false;
}

// --- destruction ------------------------------------------------------------------------------

void Engine::Destroy(GameObject* go, float delaySeconds) {
    // destroyPending_ is set when the queue is processed, not here, so an object may be queued
    // twice; destroyObjects drops the repeat.
    if (go == nullptr || go->destroyPending_) return;
    if (delaySeconds > 0.0f) {
        // The deadline is in scaled time: delay 2 at time 10 falls due at 12, and not at all while
        // the time scale is 0.
        delayedDestroys_.push_back({time_.time + delaySeconds, Ref<GameObject>(go)});
        return;
    }
    destroyQueue_.push_back(go);
}

void Engine::Destroy(Component* c) {
    if (c == nullptr || c->destroyPending_) return;
    if (dynamic_cast<Transform*>(c) != nullptr) {
        Log::Warn("a Transform cannot be destroyed; destroy its GameObject '{}' instead", c->gameObject().name);
        return;
    }
    // Only queued, so a component can destroy itself from its own hook and still return from it.
    componentDestroyQueue_.push_back(c);
}

void Engine::processDestroyQueue() {
    // Component removals first: their objects may be going too, which is handled below.
    while (!componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        // Hooks below may queue more removals; they land in the fresh list and the outer loop
        // takes them in the next round.
        comps.swap(componentDestroyQueue_);
        // A component queued twice has expired by its second turn, so its reference yields null.
        std::vector<Ref<Component>> refs(comps.begin(), comps.end());
        for (auto& r : refs) {
            Component* c = r.get();
            if (c == nullptr || c->destroyPending_) continue;
            // Marked before the hooks, so no refresh can enable the component again.
            c->destroyPending_ = true;
            if (c->enabledState_) {
                c->enabledState_ = false;
                c->OnDisable();
            }
            if (c->awake_) c->OnDestroy();
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                coroutines_.stopOwner(b);
                std::replace(behaviours_.begin(), behaviours_.end(), b, static_cast<Behaviour*>(nullptr));
                behavioursDirty_ = true;
            }
            c->destroyed_ = true;
            GameObject& go = c->gameObject();
            auto it = std::find_if(go.components_.begin(), go.components_.end(), [c](const auto& p) { return p.get() == c; });
            if (it != go.components_.end()) {
                // References are cut before the memory is freed, so holders of a Ref see null.
                c->expire();
                go.components_.erase(it);
            }
        }
    }
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> objs;
        objs.swap(destroyQueue_);
        destroyObjects(objs);
    }
}

// Works in phases over the whole batch: mark, disable, OnDestroy, detach, expire, free. Nothing in
// the batch is freed until its hooks have run, so a hook can still reach the other objects.
void Engine::destroyObjects(std::vector<GameObject*>& roots) {
    // Gather whole subtrees, parents before children, each object once.
    std::vector<GameObject*> all;
    std::vector<Ref<GameObject>> rootRefs(roots.begin(), roots.end());
    for (auto& r : rootRefs) {
        GameObject* root = r.get();
        if (root == nullptr || root->destroyPending_) continue;
        // The list grows while it is scanned: a root with children A and B, where A has child A1,
        // yields root, A, B, A1.
        size_t first = all.size();
        all.push_back(root);
        root->destroyPending_ = true;
        for (size_t i = first; i < all.size(); ++i)
            for (Transform* c : all[i]->transform().children())
                if (!c->gameObject().destroyPending_) {
                    c->gameObject().destroyPending_ = true;
                    all.push_back(&c->gameObject());
                }
    }
    if (all.empty()) return;
    // All components are marked before the first hook, so no hook can awaken or enable one that is
    // about to go.
    for (GameObject* go : all)
        for (auto& c : go->components_) c->destroyPending_ = true;
    for (GameObject* go : all)
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->enabledState_) {
                c->enabledState_ = false;
                c->OnDisable();
            }
        }
    for (GameObject* go : all)
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            // A component whose object was never active had no Awake and so gets no OnDestroy.
            if (c->awake_ && !c->destroyed_) c->OnDestroy();
            c->destroyed_ = true;
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                coroutines_.stopOwner(b);
                std::replace(behaviours_.begin(), behaviours_.end(), b, static_cast<Behaviour*>(nullptr));
                behavioursDirty_ = true;
            }
        }
    // Detach the subtree roots from surviving parents, then free everything.
    for (GameObject* go : all) {
        Transform* p = go->transform().parent();
        // Only links into surviving parents need cutting; those inside the batch vanish with it.
        if (p != nullptr && !p->gameObject().destroyPending_) {
            auto& sib = p->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), &go->transform()), sib.end());
            go->transform().parent_ = nullptr;
        }
    }
    for (GameObject* go : all) {
        for (auto& c : go->components_) c->expire();
        go->expire();
    }
    // The batch may span both scenes, so both are swept. An object that is marked but not yet
    // expired stays.
    for (Scene* s : {active_.get(), kept_.get()})
        std::erase_if(s->objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyPending_ && !o->isAlive(); });
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (go == nullptr) return;
    Transform* rootT = go->transform().root();
    if (&rootT->gameObject() != go) {
        Log::Warn("DontDestroyOnLoad only keeps root objects; '{}' has a parent", go->name);
        return;
    }
    if (&go->scene() == kept_.get()) return;
    // Move the object and its subtree from its scene to the kept scene.
    Scene& from = go->scene();
    // A scene owns its objects in one flat list, so descendants must move too or they would be
    // freed with the old scene.
    std::vector<GameObject*> subtree{go};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform().children()) subtree.push_back(&c->gameObject());
    for (GameObject* o : subtree) {
        auto it = std::find_if(from.objects_.begin(), from.objects_.end(), [o](const auto& p) { return p.get() == o; });
        if (it == from.objects_.end()) continue;
        // Only ownership moves; the object keeps its address, so pointers and references to it
        // stay valid.
        kept_->objects_.push_back(std::move(*it));
        from.objects_.erase(it);
        o->scene_ = kept_.get();
    }
}

// --- queries ----------------------------------------------------------------------------------

GameObject* Engine::Find(std::string_view name) const {
    GameObject* found = nullptr;
    forEachActiveObject([&](GameObject& go) {
        // The null test keeps the first match when later objects have the same name.
        if (found == nullptr && go.name == name) found = &go;
    });
    return found;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachActiveObject([&](GameObject& go) {
        if (found == nullptr && go.tag == tag) found = &go;
    });
    return found;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachActiveObject([&](GameObject& go) {
        if (go.tag == tag) out.push_back(&go);
    });
    return out;
}

// --- scenes -----------------------------------------------------------------------------------

void Engine::RegisterScene(SceneDef def) {
    LAP_ASSERT(def.buildIndex >= 0, "scene '{}' needs a build index", def.name);
    const int index = def.buildIndex;
    // Registering an index again replaces the earlier definition.
    scenes_[index] = std::move(def);
}

bool Engine::HasScene(int buildIndex) const { return scenes_.count(buildIndex) != 0; }

// Prepares and switches within the call. The active scene's objects are gone when it returns, so
// it must not be called from one of their hooks.
void Engine::LoadSceneNow(int buildIndex) {
    auto it = scenes_.find(buildIndex);
    if (it == scenes_.end()) {
        Log::Error("no scene with build index {}", buildIndex);
        return;
    }
    std::shared_ptr<void> prepared;
    if (it->second.prepare) prepared = it->second.prepare();
    switchScene(buildIndex, std::move(prepared));
}

void Engine::LoadScene(int buildIndex) {
    if (!HasScene(buildIndex)) {
        Log::Error("no scene with build index {}", buildIndex);
        return;
    }
    // Only noted until the end of the frame; a later request in the same frame replaces this one.
    requestedScene_ = buildIndex;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>(buildIndex);
    auto it = scenes_.find(buildIndex);
    if (it == scenes_.end()) {
        Log::Error("no scene with build index {}", buildIndex);
        op->done_ = true;  // nothing will load; never leave a caller waiting forever
        op->progress_ = 1.0f;
        return op;
    }
    auto load = std::make_unique<PendingLoad>();
    load->op = op;
    if (it->second.prepare && !synchronousLoads_) {
        // The worker can hold a raw pointer because the PendingLoad stays at one heap address
        // while its unique_ptr moves, and it is joined before being freed.
        PendingLoad* raw = load.get();
        // Copied, so registering the scene again cannot change the function under the worker.
        auto prepare = it->second.prepare;
        load->worker = std::thread([raw, prepare] {
            raw->prepared = prepare();
            // Set after the result is stored. The main thread reads the result only once it sees
            // this atomic flag, which makes the handover ordered.
            raw->op->prepared_ = true;
        });
    } else {
        // Without a worker the preparation blocks the caller, but activation still waits for the
        // end of a frame.
        if (it->second.prepare) load->prepared = it->second.prepare();
        op->prepared_ = true;
    }
    asyncLoads_.push_back(std::move(load));
    return op;
}

void Engine::processAsyncLoads() {
    // Loads activate in the order they were requested; a later one waits for the earlier.
    for (auto& load : asyncLoads_)
        if (load->op->prepared_ && load->op->progress_ < 0.9f) load->op->progress_ = 0.9f;
    if (asyncLoads_.empty()) return;
    // At most one load activates per frame. A front load that may not activate yet holds back
    // those behind it, even if they already stand at 0.9.
    PendingLoad& front = *asyncLoads_.front();
    if (!front.op->prepared_ || !front.op->allowSceneActivation) return;
    // The worker has already raised its flag, so this wait is short.
    if (front.worker.joinable()) front.worker.join();
    // Removed from the queue before the switch, because hooks of the new scene may request further
    // loads.
    std::unique_ptr<PendingLoad> load = std::move(asyncLoads_.front());
    asyncLoads_.pop_front();
    switchScene(load->op->buildIndex(), std::move(load->prepared));
    // Reported only after the new scene is built and its active components have had Awake.
    load->op->progress_ = 1.0f;
    load->op->done_ = true;
}

void Engine::switchScene(int buildIndex, std::shared_ptr<void> prepared) {
    auto it = scenes_.find(buildIndex);
    if (it == scenes_.end()) return;
    // Systems are told while the old scene's objects still exist.
    forEachSystem([this](EngineSystem& s) { s.OnSceneUnloading(*active_); });
    // Delayed tasks and destroys aimed at the old scene go with it.
    std::vector<GameObject*> roots = active_->GetRootGameObjects();
    // Only roots of the active scene are queued, so kept objects survive the switch.
    destroyQueue_.insert(destroyQueue_.end(), roots.begin(), roots.end());
    processDestroyQueue();
    active_ = std::make_unique<Scene>(it->second.name, buildIndex);
    // Stored before build runs, so the builder can use the prepared data.
    active_->prepared_ = std::move(prepared);
    time_.levelLoadTime = time_.time;
    // The scope delays every Awake until the whole scene is built, so one can find objects created
    // after its own.
    BeginConstruction();
    if (it->second.build) it->second.build(*active_);
    EndConstruction();
    compactBehaviours();
    forEachSystem([this](EngineSystem& s) { s.OnSceneLoaded(*active_); });
}

// --- application ------------------------------------------------------------------------------

void Engine::SetApplicationPaused(bool paused) {
    // started_ is not checked, so an enabled behaviour can get this before its Start.
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (Behaviour* b = behaviours_[i]; b != nullptr && b->enabledState_) b->OnApplicationPause(paused);
    forEachSystem([paused](EngineSystem& s) { s.OnApplicationPause(paused); });
}

void Engine::Shutdown() {
    if (shutDown_) return;
    // Set first, so a call from a quit hook, or the destructor after an explicit shutdown, does
    // nothing.
    shutDown_ = true;
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (Behaviour* b = behaviours_[i]; b != nullptr && b->enabledState_) b->OnApplicationQuit();
    // Unlike a scene switch, this takes the kept objects as well.
    for (Scene* s : {active_.get(), kept_.get()}) {
        std::vector<GameObject*> roots = s->GetRootGameObjects();
        destroyQueue_.insert(destroyQueue_.end(), roots.begin(), roots.end());
    }
    processDestroyQueue();
    // Systems quit last, so OnDisable and OnDestroy hooks can still use them.
    forEachSystem([](EngineSystem& s) { s.OnQuit(); });
}

// --- statics ----------------------------------------------------------------------------------

void Destroy(GameObject* go, float delaySeconds) { Engine::current().Destroy(go, delaySeconds); }
void Destroy(Component* c) { Engine::current().Destroy(c); }
void DontDestroyOnLoad(GameObject* go) { Engine::current().DontDestroyOnLoad(go); }

GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    Engine& e = Engine::current();
    // Keeps Awake from running until the object is built, parented and placed.
    e.BeginConstruction();
    GameObject* go = e.activeScene().CreateGameObject(prefab.name());
    prefab.BuildInto(*go);
    if (parent != nullptr) go->transform().SetParent(parent, false);
    go->transform().SetPositionAndRotation(position, rotation);
    // Active components awaken here, unless an outer scope is open; then they wait for that one to
    // close.
    e.EndConstruction();
    return go;
}

GameObject* Instantiate(const Prefab& prefab) { return Instantiate(prefab, Vector3{}, Quaternion::identity()); }

}  // namespace lap
