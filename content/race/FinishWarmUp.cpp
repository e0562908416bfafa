/*
 * Polls the rival-tracking vehicle's waypoint progress each frame until one of three end-of-race
 * signs appears, then prepares the blur and goes idle.
 */
#include "content/race/FinishWarmUp.h"

#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/track/VehicleWay.h"
#include "platform/render/BlurEffect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Transform.h"

namespace lap::content {

// With 40 waypoints the default share gives 34, reached when pointTime is 68. A count of zero
// turns the sector test off.
void FinishWarmUp::Start() { waypoints_ = static_cast<int>(FindObjectsOfType<game::VehicleWay>().size()); }

void FinishWarmUp::Update() {
    if (prepared_) return;
    const game::GameUI* ui = gameUI.get();
    const game::AIVehicle* tracker = ui != nullptr ? ui->AIVehicleScript.get() : nullptr;
    if (tracker == nullptr) return;
    // pointTime counts two a waypoint; the final waypoint is the one before the start.
    const bool inLastSector = waypoints_ > 0 && tracker->pointTime * 0.5f >= lastSector * static_cast<float>(waypoints_);
    const Transform* at = tracker->currentPoint.get();
    const game::VehicleWay* way = at != nullptr ? at->gameObject().GetComponent<game::VehicleWay>() : nullptr;
    const bool finalWaypoint = way != nullptr && way->way_next.get() != nullptr && way->way_next.get() == tracker->startPoint.get() &&
                               tracker->pointTime > 0.0f;
    // A finished race also counts, so preparation still happens if neither progress test was met.
    if (!inLastSector && !finalWaypoint && !ui->gameFinish) return;
    if (BlurEffect* b = blur.get()) b->Prepare();
    // Set even when no blur is assigned, which ends the polling.
    prepared_ = true;
}

}  // namespace lap::content
