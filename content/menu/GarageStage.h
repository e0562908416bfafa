#pragma once
// GarageStage: the 3D half of the menu scene. A round showroom: polished floor with a soft
// gradient, curved walls with light strips and an orange neon band, tool cabinets and tyre stacks
// along the wall, a raised turntable with a glowing rim, and the garage's cars as real car objects
// (the player templates, in garage order) standing on it, each with its Details (three body and six
// tire textures made from the car's designs, on the template's own materials). Lighting: a warm key
// light from above front-left with shadows, a cool rim light, a fill light over the car.
//
// The cars simulate (their physics and wheels run) but take no input: outside a race their driving
// model holds them on the brakes, and they are switched to the touch scheme so keys or a pad
// working the menu do not rev them.
#include "content/cars/CarTemplates.h"

#include <string>
#include <vector>

namespace lap {
class GameObject;
class Scene;
}

namespace lap::content {

struct GarageCar {
    GameObject* model = nullptr;  // car root (inactive except the one shown)
    std::string id;               // the car file's id (data/cars)
    std::string Name;
    int32_t price = 0;
    CarStats stats;
};

struct GarageStage {
    GameObject* turntable = nullptr;  // the point the camera circles
    std::vector<GarageCar> cars;      // garage order
    // Camera pose that frames the car in the left 60% of a 16:9 screen.
    Vector3 cameraPosition;
    Quaternion cameraRotation;
};

// Builds the showroom and the cars into `scene` (inside its construction). `cars` may be null
// (no cars: the showroom alone).
GarageStage BuildGarageStage(Scene& scene, const CarTemplateSet* cars);

}  // namespace lap::content
