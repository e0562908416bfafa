/*
 * Gives tests a running simulation and quick ways to fill it. googletest builds a new fixture for
 * each test, so each one starts with its own engine and an unfilled scene. The helpers add objects
 * to the active scene and hand back pointers, and simulated time moves on when Step or Run calls
 * engine.Frame.
 */
#pragma once
// A tiny world for physics tests: an Engine with a PhysicsWorld, stepped one fixed step (0.02 s)
// per frame, plus helpers to make simple bodies.
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lap::testing {

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;

    Engine engine;
    // Must stay declared after engine: members initialise in declaration order, and this one calls
    // into it.
    PhysicsWorld* world = engine.AddSystem<PhysicsWorld>();

    Scene& scene() { return engine.activeScene(); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(kDt);
    }
    // Rounds to the nearest whole step, because a plain cast would lose a step when the quotient
    // lands just under an integer. Run(0.5f) gives 25 steps.
    void Run(float seconds) { Step(static_cast<int>(std::lround(seconds / kDt))); }

    // Static because it gets no Rigidbody.
    GameObject* StaticBox(const std::string& name, const Vector3& position, const Vector3& size) {
        GameObject* go = scene().CreateGameObject(name);
        go->transform().setPosition(position);
        go->AddComponent<BoxCollider>()->setSize(size);
        return go;
    }
    // A flat floor with its top at y = 0.
    GameObject* Floor() { return StaticBox("Floor", {0, -0.5f, 0}, {200, 1, 200}); }

    Rigidbody* Ball(const std::string& name, const Vector3& position, float radius = 0.5f, float mass = 1.0f) {
        GameObject* go = scene().CreateGameObject(name);
        go->transform().setPosition(position);
        go->AddComponent<SphereCollider>()->setRadius(radius);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->setMass(mass);
        return rb;
    }
    Rigidbody* Crate(const std::string& name, const Vector3& position, const Vector3& size, float mass = 1.0f) {
        GameObject* go = scene().CreateGameObject(name);
        go->transform().setPosition(position);
        go->AddComponent<BoxCollider>()->setSize(size);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->setMass(mass);
        return rb;
    }
};

}  // namespace lap::testing
