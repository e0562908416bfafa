#pragma once
// Engine: owns the scenes, the clock, the delayed tasks and the platform systems, and runs the
// frame. One Engine is current at a time (the app's, or a test's); the statics of Time,
// SceneManager, GameObject::Find and friends read it.
//
// Frame order (deterministic: creation order within each hook):
//   1. input is polled (systems' OnInputPoll); pending Starts run;
//   2. zero or more fixed steps of fixedDeltaTime of scaled time: FixedUpdate of every behaviour,
//      then each system's OnFixedStep (physics: wheels, then bodies), then OnAfterFixedStep
//      (trigger and collision hooks);
//   3. Update; 4. delayed tasks resume; 5. LateUpdate; 6. systems' OnRender;
//   7. end of frame: systems' OnEndOfFrame (the saved store commits), destroyed objects are
//      removed, a requested scene switch happens.
// Main thread only.
#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Coroutine.h"
#include "platform/scene/EngineSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lap {

class Behaviour;

struct SceneDef {
    int buildIndex = -1;
    std::string name;
    // Creates the scene's objects (main thread, inside a construction scope).
    std::function<void(Scene&)> build;
    // Optional heavy work without game objects (parsing, mesh generation) that a background load
    // runs on a worker thread; its result is Scene::prepared() when `build` runs.
    std::function<std::shared_ptr<void>()> prepare;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull();

    // --- scenes -------------------------------------------------------------------------------
    void RegisterScene(SceneDef def);
    bool HasScene(int buildIndex) const;
    int sceneCountInBuildSettings() const { return static_cast<int>(scenes_.size()); }
    // Unloads the active scene and builds `buildIndex` now (boot, tests). Unknown index: logged, no-op.
    void LoadSceneNow(int buildIndex);
    // Switches at the end of this frame.
    void LoadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    Scene& activeScene() { return *active_; }
    Scene& keptScene() { return *kept_; }
    // Prepare background loads on the calling thread, so headless runs stay reproducible.
    void setSynchronousLoads(bool on) { synchronousLoads_ = on; }

    // --- frames ------------------------------------------------------------------------------
    // One frame of `realDeltaSeconds` of wall time (capped, then scaled).
    void Frame(float realDeltaSeconds);
    // Headless runner: n frames of a fixed simulated frame time; never sleeps.
    void RunFrames(int n, float frameSeconds = 1.0f / 60.0f);
    // Runs frames until `done` is true or `maxFrames` ran; returns whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, int maxFrames, float frameSeconds = 1.0f / 60.0f);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    // --- systems -----------------------------------------------------------------------------
    template <typename T, typename... Args>
    T* AddSystem(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        systems_.push_back(std::move(owned));
        return raw;
    }
    // Adds a system the caller keeps alive for the engine's lifetime.
    void AddExternalSystem(EngineSystem* system) { external_.push_back(system); }
    template <typename T>
    T* GetSystem() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        for (EngineSystem* s : external_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // --- application ---------------------------------------------------------------------------
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // The app went to the background (true) or came back (false).
    void SetApplicationPaused(bool paused);
    // Destroys every object (OnDisable, OnDestroy) after OnApplicationQuit; systems' OnQuit.
    void Shutdown();

    // --- objects (used by GameObject, Prefab and the Destroy/Find statics) ---------------------
    void BeginConstruction();
    void EndConstruction();
    void Destroy(GameObject* go, float delaySeconds = 0.0f);
    void Destroy(Component* c);
    void DontDestroyOnLoad(GameObject* go);
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <typename T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        forEachActiveObject([&](GameObject& go) {
            if (found == nullptr) found = go.GetComponent<T>();
        });
        return found;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        forEachActiveObject([&](GameObject& go) {
            for (T* t : go.GetComponents<T>()) out.push_back(t);
        });
        return out;
    }
    CoroutineScheduler& coroutines() { return coroutines_; }
    size_t behaviourCount() const;

    // Internal: called by GameObject when a component is attached or its object's activity changes.
    void onComponentAttached(Component* c);
    void refreshEnabled(Component* c);

private:
    template <typename F>
    void forEachActiveObject(F&& f) const {
        for (const Scene* s : {kept_.get(), active_.get()})
            for (const auto& go : s->objects_)
                if (go->activeInHierarchy() && !go->isDestroyPending()) f(*go);
    }
    void runPendingStarts();
    void fixedStep();
    void endOfFrame();
    void processDestroyQueue();
    void destroyObjects(std::vector<GameObject*>& objs);
    void switchScene(int buildIndex, std::shared_ptr<void> prepared);
    void processAsyncLoads();
    void awaken(Component* c);
    void compactBehaviours();

    TimeState time_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> kept_;
    std::map<int, SceneDef> scenes_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> external_;
    std::vector<Behaviour*> behaviours_;  // creation order; null where destroyed
    bool behavioursDirty_ = false;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<std::vector<Component*>> constructionScopes_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    struct Delayed {
        double at;
        Ref<GameObject> target;
    };
    std::vector<Delayed> delayedDestroys_;
    int requestedScene_ = -1;
    struct PendingLoad {
        std::shared_ptr<AsyncOperation> op;
        std::shared_ptr<void> prepared;
        std::thread worker;
    };
    std::deque<std::unique_ptr<PendingLoad>> asyncLoads_;
    CoroutineScheduler coroutines_;
    bool synchronousLoads_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    Engine* previous_ = nullptr;
    double realClock_ = 0.0;

    template <typename F>
    void forEachSystem(F&& f) {
        // By index: a hook may add a system (physics adds its world on first use); it joins at the end.
        for (size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
        for (size_t i = 0; i < external_.size(); ++i) f(*external_[i]);
    }
};

// Statics in the style the game's components use.
void Destroy(GameObject* go, float delaySeconds = 0.0f);
void Destroy(Component* c);
void DontDestroyOnLoad(GameObject* go);
template <typename T>
T* FindObjectOfType() {
    return Engine::current().FindObjectOfType<T>();
}
template <typename T>
std::vector<T*> FindObjectsOfType() {
    return Engine::current().FindObjectsOfType<T>();
}

class SceneManager {
public:
    static void LoadScene(int buildIndex) { Engine::current().LoadScene(buildIndex); }
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex) { return Engine::current().LoadSceneAsync(buildIndex); }
    static Scene& GetActiveScene() { return Engine::current().activeScene(); }
};

class Application {
public:
    static void Quit() { Engine::current().Quit(); }
};

}  // namespace lap
