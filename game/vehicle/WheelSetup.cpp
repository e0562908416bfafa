/*
 * Writes one car's wheel settings into a collider; the spring and both friction curves are read,
 * partly changed and written back, so fields not assigned here keep the collider's values.
 */
#include "game/vehicle/WheelSetup.h"

#include "platform/physics/WheelCollider.h"

namespace lap::game {

void ApplyWheelSetup(WheelCollider& c, const WheelSetup& setup) {
    c.setSuspensionDistance(setup.suspensionDistance);
    // A local copy: edits reach the wheel only through the setter below.
    JointSpring s = c.suspensionSpring();
    s.spring = setup.spring;
    s.damper = setup.damper;
    c.setSuspensionSpring(s);
    c.setRadius(setup.radius);
    c.setMass(setup.mass);
    WheelFrictionCurve f = c.forwardFriction();
    f.asymptoteValue = 5000.0f;
    f.extremumSlip = 2.0f;
    f.asymptoteSlip = 20.0f;
    f.stiffness = setup.stiffness;
    c.setForwardFriction(f);
    // Unlike the forward curve, extremumSlip stays as the collider had it.
    WheelFrictionCurve sw = c.sidewaysFriction();
    sw.asymptoteValue = 7500.0f;
    sw.asymptoteSlip = 2.0f;
    sw.stiffness = setup.stiffness;
    c.setSidewaysFriction(sw);
}

}  // namespace lap::game
