#pragma once
// The surface of every barrier a car can hit: track walls, rails and snowbanks, the arena's walls
// and the proving ground's walls. No friction and no bounce, both combined as the minimum with the
// other collider's: a car that glances off a wall slides along it and keeps the speed it had along
// the wall (it loses only what the angle of the hit takes), and a car that hits square is stopped
// without being thrown back across the road. One shared object; main thread.
#include "platform/physics/PhysicMaterial.h"

namespace lap::content {

const PhysicMaterialPtr& BarrierMaterial();

}  // namespace lap::content
