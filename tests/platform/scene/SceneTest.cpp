/*
 * Drives an Engine frame by frame with chosen time steps and checks what its scenes, behaviours,
 * coroutines and systems did. In the hook-order tests, Tracer behaviours append the name of each
 * hook to a log shared through a global pointer, and the test compares that log with an exact
 * sequence, clearing it between stages. Other tests use counters, Ref handles or lookups by name
 * and tag. Structural changes such as destruction and scene switches are requested first and
 * observed after a later frame, so the order of requests and frames matters throughout.
 */
#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Prefab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace lap;

namespace {

// Null outside a SceneFixture test, which turns trace() into a no-op.
std::vector<std::string>* gTrace = nullptr;
void trace(const std::string& s) {
    if (gTrace) gTrace->push_back(s);
}

// The id prefix tells several tracers in one log apart, for example "a.Update" from "b.Update".
class Tracer : public Behaviour {
public:
    explicit Tracer(std::string id = "t") : id_(std::move(id)) {}
    void Awake() override { trace(id_ + ".Awake"); }
    void OnEnable() override { trace(id_ + ".OnEnable"); }
    void Start() override { trace(id_ + ".Start"); }
    void FixedUpdate() override { trace(id_ + ".FixedUpdate"); }
    void Update() override { trace(id_ + ".Update"); }
    void LateUpdate() override { trace(id_ + ".LateUpdate"); }
    void OnDisable() override { trace(id_ + ".OnDisable"); }
    void OnDestroy() override { trace(id_ + ".OnDestroy"); }

private:
    std::string id_;
};

// gtest builds a new fixture for each test, so every test starts with its own engine and an empty
// log.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override { gTrace = &log; }
    // Runs before the members are destroyed, so hooks fired while the engine is torn down record
    // nothing.
    void TearDown() override { gTrace = nullptr; }
    std::vector<std::string> log;
    Engine engine;
    // Looked up on each call, not stored, because loading a scene changes which one is active.
    Scene& scene() { return engine.activeScene(); }
};

}  // namespace

TEST(Transform, ParentChainPointsAndDirections) {
    Engine engine;
    Scene& s = engine.activeScene();
    GameObject* a = s.CreateGameObject("a");
    GameObject* b = s.CreateGameObject("b", &a->transform());
    GameObject* c = s.CreateGameObject("c", &b->transform());
    a->transform().setPosition({10, 0, 0});
    // A yaw of 90 degrees turns local +Z into world +X, so b's 5 m along Z lands at x = 10 + 5 =
    // 15 with z = 0.
    a->transform().setRotation(Quaternion::Euler(0, 90, 0));
    b->transform().setLocalPosition({0, 0, 5});  // 5 m ahead of a, which faces +X
    b->transform().setLocalScale({2, 2, 2});
    c->transform().setLocalPosition({0, 1, 1});
    const Vector3 bp = b->transform().position();
    EXPECT_NEAR(bp.x, 15, 1e-4);
    EXPECT_NEAR(bp.z, 0, 1e-4);
    // c's offset (0, 1, 1) doubles to (0, 2, 2), and a's yaw turns it into (2, 2, 0). Added to b's
    // (15, 0, 0) this gives (17, 2, 0).
    const Vector3 cp = c->transform().position();  // b's scale doubles c's offset
    EXPECT_NEAR(cp.x, 17, 1e-4);
    EXPECT_NEAR(cp.y, 2, 1e-4);
    // A transform's own world position maps back to its local origin, which checks that the
    // inverse undoes scale, rotation and translation together.
    const Vector3 back = c->transform().InverseTransformPoint(cp);
    EXPECT_NEAR(back.magnitude(), 0, 1e-4);
    EXPECT_NEAR(c->transform().forward().x, 1, 1e-5);
    EXPECT_NEAR(a->transform().TransformPoint({0, 0, 1}).x, 11, 1e-5);
    // Reparenting keeps the world pose by default, the local values otherwise.
    c->transform().SetParent(nullptr);
    EXPECT_NEAR(c->transform().position().x, 17, 1e-4);
    c->transform().SetParent(&a->transform(), false);
    EXPECT_NEAR(c->transform().localPosition().x, 17, 1e-4);  // the old world values, now local
    // No cycles.
    a->transform().SetParent(&c->transform());
    // c is a child of a by now, so putting a under c would close a loop. The request is refused
    // and a stays a root.
    EXPECT_EQ(a->transform().parent(), nullptr);
    // Moving a parent changes the child's version (physics uses it to notice teleports).
    const uint64_t v = c->transform().version();
    // Only a is written to; c's version must change although c itself is not touched.
    a->transform().setPosition({0, 0, 0});
    EXPECT_NE(c->transform().version(), v);
    // c was moved from b to a above, so b no longer finds it.
    EXPECT_EQ(b->transform().Find("c"), nullptr);
    EXPECT_EQ(a->transform().Find("b"), &b->transform());
}

TEST_F(SceneFixture, HookOrderWithinOneFrame) {
    GameObject* go = scene().CreateGameObject("x");
    go->AddComponent<Tracer>("x");
    // Adding a component to an active object runs Awake and OnEnable inside the call, while Start
    // waits for the next frame.
    ASSERT_EQ(log, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
    log.clear();
    engine.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(log, (std::vector<std::string>{"x.Start", "x.FixedUpdate", "x.Update", "x.LateUpdate"}));
}

TEST_F(SceneFixture, CreationOrderAndDisabledBehaviours) {
    GameObject* go = scene().CreateGameObject("x");
    go->AddComponent<Tracer>("a");
    Tracer* b = go->AddComponent<Tracer>("b");
    b->setEnabled(false);
    log.clear();
    // A zero-length frame still runs Start, Update and LateUpdate but no fixed step, which keeps
    // FixedUpdate out of the expected log.
    engine.Frame(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    log.clear();
    b->setEnabled(true);  // Start comes before its first Update
    engine.Frame(0.0f);
    // OnEnable comes from setEnabled itself and the rest from the frame. Each phase finishes for
    // all behaviours before the next begins, so b.Update precedes a.LateUpdate. a.Start is absent
    // because Start runs once.
    EXPECT_EQ(log, (std::vector<std::string>{"b.OnEnable", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(SceneFixture, InactiveObjectsWaitForAwake) {
    GameObject* parent = scene().CreateGameObject("p");
    parent->SetActive(false);
    // The child's own flag is untouched; it counts as inactive through its parent, and its
    // component gets no hooks yet.
    GameObject* child = scene().CreateGameObject("c", &parent->transform());
    child->AddComponent<Tracer>("c");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    // Lookup by name passes over inactive objects, so null here does not mean that the child is
    // gone.
    EXPECT_EQ(GameObject::Find("c"), nullptr);
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    EXPECT_EQ(GameObject::Find("c"), child);
    parent->SetActive(false);
    EXPECT_EQ(log.back(), "c.OnDisable");
}

namespace {
// Instantiates from within its own Awake and notes at once whether the copy was awake, since a
// check after the outer call could not tell when that happened. The prefab needs a Tracer on its
// root and must outlive this behaviour's Awake, as only a pointer is kept.
class SpawnsInAwake : public Behaviour {
public:
    explicit SpawnsInAwake(const Prefab* p) : prefab(p) {}
    void Awake() override {
        spawned = Instantiate(*prefab);
        spawnedWasAwake = spawned->GetComponent<Tracer>()->isAwake();
    }
    const Prefab* prefab;
    GameObject* spawned = nullptr;
    bool spawnedWasAwake = false;
};
}  // namespace

TEST_F(SceneFixture, InstantiateAwakensTheWholeTreeBeforeReturning) {
    Prefab child("Child", [](GameObject& root) { root.AddComponent<Tracer>("child"); });
    Prefab parent("Parent", [&](GameObject& root) {
        root.tag = "Racer";
        root.AddComponent<Tracer>("parent");
        GameObject* sub = root.scene().CreateGameObject("Sub", &root.transform());
        sub->AddComponent<Tracer>("sub");
        // Nothing awakens while the tree is still being built.
        EXPECT_TRUE(log.empty());
    });
    GameObject* go = Instantiate(parent, {1, 2, 3}, Quaternion::Euler(0, 90, 0));
    // Parents awaken before children, and each object gets Awake and OnEnable together before the
    // next object starts.
    EXPECT_EQ(log, (std::vector<std::string>{"parent.Awake", "parent.OnEnable", "sub.Awake", "sub.OnEnable"}));
    // Sub sits at the root's origin, so it takes y = 2 from the position given to Instantiate; a
    // yaw leaves height unchanged.
    EXPECT_NEAR(go->transform().Find("Sub")->position().y, 2, 1e-5);
    EXPECT_EQ(GameObject::FindWithTag("Racer"), go);

    // Instantiate inside Awake: the inner copy is awake when the inner call returns.
    Prefab spawner("Spawner", [&](GameObject& root) { root.AddComponent<SpawnsInAwake>(&child); });
    GameObject* s = Instantiate(spawner);
    auto* sp = s->GetComponent<SpawnsInAwake>();
    ASSERT_NE(sp->spawned, nullptr);
    EXPECT_TRUE(sp->spawnedWasAwake);
}

TEST_F(SceneFixture, DestroyIsDeferredAndRefsReadNull) {
    GameObject* go = scene().CreateGameObject("victim");
    GameObject* child = scene().CreateGameObject("kid", &go->transform());
    Tracer* t = child->AddComponent<Tracer>("kid");
    Ref<GameObject> ref(go);
    Ref<Tracer> tref(t);
    // Uses up Start, so that the log cleared next holds only what follows the Destroy call.
    engine.Frame(0.0f);
    log.clear();
    // Only the parent is destroyed; the child and its tracer have to go with it.
    Destroy(go);
    EXPECT_TRUE(ref);  // still there until the end of the frame
    engine.Frame(0.0f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(tref);
    // The doomed object still gets a full Update and LateUpdate, and is disabled and destroyed
    // after them.
    EXPECT_EQ(log, (std::vector<std::string>{"kid.Update", "kid.LateUpdate", "kid.OnDisable", "kid.OnDestroy"}));
    EXPECT_EQ(scene().objectCount(), 0u);
    EXPECT_EQ(engine.behaviourCount(), 0u);
    // A timed destroy waits for game time.
    GameObject* later = scene().CreateGameObject("later");
    Ref<GameObject> lref(later);
    Destroy(later, 0.5f);
    // 20 frames of 0.02 s reach 0.4 s, short of the 0.5 s delay; the next 10 reach 0.6 s and pass
    // it.
    engine.RunFrames(20, 0.02f);
    EXPECT_TRUE(lref);
    engine.RunFrames(10, 0.02f);
    EXPECT_FALSE(lref);
}

TEST_F(SceneFixture, FixedStepsFollowScaledTimeAndTheCap) {
    class Counter : public Behaviour {
    public:
        void FixedUpdate() override {
            ++steps;
            // Read inside the hook, where deltaTime gives the fixed step and not the 1/60 s frame
            // time.
            dtSeen = Time::deltaTime();
        }
        int steps = 0;
        float dtSeen = 0;
    };
    auto* c = scene().CreateGameObject("c")->AddComponent<Counter>();
    engine.RunFrames(60, 1.0f / 60.0f);
    EXPECT_EQ(c->steps, 50);  // one second of 0.02 s steps
    EXPECT_FLOAT_EQ(c->dtSeen, 0.02f);
    engine.time().timeScale = 0.0f;
    // At zero scale the frames still run, but no game time builds up, so the step count stays at
    // 50.
    engine.RunFrames(30, 1.0f / 60.0f);
    EXPECT_EQ(c->steps, 50);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    engine.time().timeScale = 1.0f;
    engine.Frame(5.0f);  // a long stall is capped at 1/3 s
    // 1/3 s holds 16 whole steps of 0.02 s (0.32 s), with the remainder too short for another.
    // Without the cap, 5 s would ask for 250.
    EXPECT_EQ(c->steps, 50 + 16);
}

namespace {
class Waiter : public Behaviour {
public:
    // The counters are members, so each resume writes through `this`; the coroutine must end no
    // later than its behaviour.
    Task Run(float seconds) {
        ++started;
        co_await WaitForSeconds{seconds};
        ++resumed;
        co_await NextFrame{};
        ++resumed;
    }
    int started = 0, resumed = 0;
};
}  // namespace

TEST_F(SceneFixture, CoroutineWaitsOnScaledTime) {
    auto* w = scene().CreateGameObject("w")->AddComponent<Waiter>();
    w->StartCoroutine(w->Run(1.0f));
    EXPECT_EQ(w->started, 1);  // runs to its first wait at once
    engine.time().timeScale = 0.0f;
    // 300 frames are five seconds of real time, far beyond the one-second wait if it were counted
    // unscaled.
    engine.RunFrames(300, 1.0f / 60.0f);
    EXPECT_EQ(w->resumed, 0);  // frozen game time never ends the wait
    engine.time().timeScale = 1.0f;
    // 0.25 has an exact binary form, so three frames make 0.75 and the fourth makes exactly 1.0,
    // with no rounding to shift the frame that resumes.
    engine.RunFrames(3, 0.25f);  // quarter-second frames keep the clock exact
    EXPECT_EQ(w->resumed, 0);
    engine.Frame(0.25f);
    EXPECT_EQ(w->resumed, 1);
    engine.Frame(0.25f);
    // NextFrame resumes one frame later, not within the frame that ended the timed wait. Run then
    // returns, which leaves nothing running.
    EXPECT_EQ(w->resumed, 2);
    EXPECT_EQ(engine.coroutines().running(), 0u);
}

TEST_F(SceneFixture, CoroutineDiesWithItsObject) {
    auto* w = scene().CreateGameObject("w")->AddComponent<Waiter>();
    w->StartCoroutine(w->Run(0.1f));
    Destroy(&w->gameObject());
    // 30 frames cover 0.6 s, well past the 0.1 s wait. The check afterwards asks the engine for
    // its count because `w` no longer points to a live object.
    engine.RunFrames(30, 0.02f);  // would resume and write into freed memory if it survived
    EXPECT_EQ(engine.coroutines().running(), 0u);

    auto* w2 = scene().CreateGameObject("w2")->AddComponent<Waiter>();
    w2->StartCoroutine(w2->Run(0.1f));
    w2->gameObject().SetActive(false);  // deactivation ends delayed tasks too
    // Reactivating does not bring the ended coroutine back. This object still exists, so its
    // counter can be read directly.
    w2->gameObject().SetActive(true);
    engine.RunFrames(30, 0.02f);
    EXPECT_EQ(w2->resumed, 0);
}

TEST_F(SceneFixture, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    int builds = 0;
    // The first callback builds the scene's objects; the second is the load step, returning its
    // result as a type-erased shared pointer.
    engine.RegisterScene({5, "Target", [&](Scene& s) {
                              ++builds;
                              s.CreateGameObject("in-target");
                          },
                          [] { return std::shared_ptr<void>(std::make_shared<int>(7)); }});
    engine.setSynchronousLoads(true);
    scene().CreateGameObject("old");
    auto op = engine.LoadSceneAsync(5);
    // Cleared before any frame runs, so the load gets no chance to activate first.
    op->allowSceneActivation = false;
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    // While held, the build callback has not run and the old scene's objects can still be found.
    EXPECT_EQ(builds, 0);
    EXPECT_NE(GameObject::Find("old"), nullptr);
    op->allowSceneActivation = true;
    engine.Frame(1.0f / 60.0f);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(GameObject::Find("old"), nullptr);
    EXPECT_NE(GameObject::Find("in-target"), nullptr);
    EXPECT_EQ(engine.activeScene().buildIndex(), 5);
    // The level clock restarts with the switch, so the frame that activates the scene does not
    // count towards it.
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.0f, 1e-6);
}

TEST_F(SceneFixture, BackgroundLoadOnAWorkerThread) {
    engine.RegisterScene({3, "Worker", [](Scene& s) { s.CreateGameObject("w"); },
                          [] { return std::shared_ptr<void>(std::make_shared<int>(1)); }});
    auto op = engine.LoadSceneAsync(3);
    op->allowSceneActivation = false;
    // Frames here take microseconds: each waits a little so the worker has wall time to start.
    EXPECT_TRUE(engine.RunUntil(
        [&] {
            // The sleep sits in the condition because that is evaluated repeatedly while waiting,
            // giving the worker real time between checks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return op->progress() >= 0.9f;
        },
        10000));
    op->allowSceneActivation = true;
    // Activation needs a frame but no game time, so a zero-length one is enough.
    engine.Frame(0.0f);
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(GameObject::Find("w"), nullptr);
}

TEST_F(SceneFixture, KeptObjectsSurviveSceneLoads) {
    // The empty last field means that this scene has no separate load step, only a build callback.
    engine.RegisterScene({1, "Menu", [](Scene& s) { s.CreateGameObject("menu-thing"); }, {}});
    GameObject* kept = scene().CreateGameObject("Ads");
    kept->AddComponent<Tracer>("ads");
    DontDestroyOnLoad(kept);
    scene().CreateGameObject("gone");
    engine.LoadScene(1);
    EXPECT_NE(GameObject::Find("gone"), nullptr);  // switch waits for the end of the frame
    engine.Frame(0.0f);
    EXPECT_EQ(GameObject::Find("gone"), nullptr);
    // Compares pointers, so the same object must have survived, not a copy with the same name.
    EXPECT_EQ(GameObject::Find("Ads"), kept);
    EXPECT_NE(GameObject::Find("menu-thing"), nullptr);
    // Created just before the failing call, so that the message can be checked.
    LogCapture capture;
    engine.LoadScene(42);  // unknown index: logged, nothing happens
    EXPECT_TRUE(capture.contains("no scene with build index 42"));
}

TEST_F(SceneFixture, FindObjectOfTypeAndTags) {
    GameObject* a = scene().CreateGameObject("a");
    a->tag = "Player";
    a->AddComponent<Tracer>("a");
    GameObject* b = scene().CreateGameObject("b");
    b->tag = "Player";
    // Both objects share a tag but only a carries a Tracer, so the type search has one possible
    // answer.
    EXPECT_EQ(FindObjectOfType<Tracer>(), a->GetComponent<Tracer>());
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 2u);
    b->SetActive(false);
    // Tag searches leave out inactive objects, as the name lookup does, so the count falls from 2
    // to 1.
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 1u);
}

namespace {

struct CountingSystem : EngineSystem {
    int fixedSteps = 0;
    void OnFixedStep(float) override { ++fixedSteps; }
};

// Adds systems from inside a hook, as a subsystem created on first use does.
struct SpawningSystem : EngineSystem {
    // Must be set before the first fixed step, because the hook dereferences it.
    Engine* engine = nullptr;
    std::vector<CountingSystem*> spawned;
    void OnFixedStep(float) override {
        // Limits the additions to the first step; later steps find the list filled and return.
        if (!spawned.empty()) return;
        for (int i = 0; i < 16; ++i) spawned.push_back(engine->AddSystem<CountingSystem>());  // forces the list to grow
    }
};

}  // namespace

// Adding systems while the engine walks its list must neither break that walk nor invalidate the
// pointers AddSystem returned, which are dereferenced at the end.
TEST(EngineSystems, AddingASystemInsideAHookIsSafeAndTheNewOneRuns) {
    Engine engine;
    auto* spawner = engine.AddSystem<SpawningSystem>();
    spawner->engine = &engine;
    // Each 0.02 s frame holds one fixed step, so a system that joined during the first pass counts
    // 3; one that had to wait for the next pass would count 2.
    engine.RunFrames(3, 0.02f);
    ASSERT_EQ(spawner->spawned.size(), 16u);
    // Added during the first step's hook pass: it joins that pass and every later one.
    for (CountingSystem* s : spawner->spawned) EXPECT_EQ(s->fixedSteps, 3);
}
