#pragma once
// both: keeps a connecting object (a cable, a beam, a banner pole) midway between two anchors
// while the game runs. Each frame: the object moves to the midpoint of A's and B's world
// positions, and its local rotation becomes Euler (0, 0, theta) with theta = (angle between
// B.localPosition - A.localPosition and the up axis) - 90 degrees: -90 with B straight above A
// (or at the same local position), 0 when level, +90 straight below.
// With an anchor missing (never set, or destroyed) the object is left where it is.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

namespace lap::game {

class both final : public Behaviour {
public:
    Ref<Transform> A;
    Ref<Transform> B;

    void Update() override;
    // The span update itself (Update calls it); public for set-up code that wants the pose now.
    void UpdateSpan();
};

}  // namespace lap::game
