#pragma once
// Spring: keeps visible suspension springs aimed between their two mounts. Each record names the
// upper mount (SpringUp) and the lower mount that carries the spring model (SpringDown). Every
// frame, for each record in order: with r and u the right and up directions of SpringDown and
// s = dot(r, SpringUp position - SpringDown position), SpringDown turns to look at
// SpringUp position - s * u, with its current up direction as the up hint.
// A record with a missing mount is skipped. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <vector>

namespace lap {
class Transform;
}

namespace lap::game {

class Spring : public Behaviour {
public:
    struct LookObjectsClass {
        Ref<Transform> SpringUp;
        Ref<Transform> SpringDown;
    };
    std::vector<LookObjectsClass> SpringsObject;

    void Update() override;
};

}  // namespace lap::game
