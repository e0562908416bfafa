// After warm-up the car's frames allocate nothing: a whole car template driving on the proving
// ground (its physics step, the wheel model, the engine sound, lights, boost and ground effects),
// once every wheel has made its ground-effect object. Counts every global operator new of this
// test binary.
#include "testing/CarHandling.h"
#include "content/cars/CarLoader.h"
#include "game/vehicle/VehicleControl.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

using namespace lap;
using namespace lap::content;

TEST(CarAllocation, DrivingAllocatesNothingAfterWarmUp) {
    const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    ASSERT_TRUE(r.ok()) << r.message();
    HandlingRig rig;
    auto car = rig.Spawn(r.catalog.player[0], {0.0f, 0.0f, -1000.0f}, Quaternion::identity());
    // Warm up: accelerate, boost, brake hard (skid sounds, brake lights), steer.
    rig.SetInputs(0.0f, 1.0f);
    rig.Run(6.0f);
    rig.SetInputs(0.0f, 1.0f, false, true);
    rig.Run(2.0f);
    rig.SetInputs(0.6f, -1.0f, true);
    rig.Run(2.0f);
    lap::testing::CountAllocations count;
    // The same driving again: nothing new may be allocated.
    rig.SetInputs(0.0f, 1.0f);
    rig.Run(4.0f);
    rig.SetInputs(-0.3f, 1.0f, false, true);
    rig.Run(2.0f);
    rig.SetInputs(0.6f, -1.0f, true);
    rig.Run(2.0f);
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_GT(car.vc->speed, -1.0f);  // the car is still there
}
