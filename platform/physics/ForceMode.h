#pragma once
// How Rigidbody::AddForce and friends interpret their vector.
//   Force          N, spread over the next fixed step: dv = F * dt / m
//   Acceleration   m/s^2, spread over the next fixed step, mass ignored: dv = a * dt
//   Impulse        N*s, applied at once: dv = J / m
//   VelocityChange m/s, applied at once, mass ignored: dv = v
// Force and Acceleration accumulate until the next fixed step consumes them (they are re-applied on
// every substep of that step and then cleared); Impulse and VelocityChange change the velocity now.
// Plain values and pure functions: any thread.

namespace lap {

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

}  // namespace lap
