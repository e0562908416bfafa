#pragma once
// Scene: the set of GameObjects loaded from one build index. It owns its objects; they die with
// it. Objects marked DontDestroyOnLoad move to the engine's kept scene instead.
// Main thread only.
#include "platform/scene/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace lap {

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // A new active object with a Transform, at the origin, under `parent` when given.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    std::vector<GameObject*> GetRootGameObjects() const;
    // Every object of the scene in creation order, including inactive ones and children.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }

    // Data a background load prepared for this scene's builder (null when none).
    const std::shared_ptr<void>& prepared() const { return prepared_; }

private:
    friend class Engine;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::shared_ptr<void> prepared_;
};

}  // namespace lap
