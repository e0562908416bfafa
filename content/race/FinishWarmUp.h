#pragma once
// FinishWarmUp: gets the results ready before the player's car reaches the line, so the frame the
// results open costs no more than the frames before it. Once the player's car is in the last
// sector of its lap (past 85 % of the track's waypoints, or at its final waypoint, whichever
// comes first) it asks the renderer to prepare the panel blur (BlurEffect::Prepare), once. It
// only changes when things are built, never what the results show. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap {
class BlurEffect;
}

namespace lap::game {
class GameUI;
}

namespace lap::content {

class FinishWarmUp final : public Behaviour {
public:
    Ref<game::GameUI> gameUI;
    Ref<BlurEffect> blur;
    float lastSector = 0.85f;  // share of the lap's waypoints after which the results are prepared

    bool prepared() const { return prepared_; }

protected:
    void Start() override;
    void Update() override;

private:
    int waypoints_ = 0;
    bool prepared_ = false;
};

}  // namespace lap::content
