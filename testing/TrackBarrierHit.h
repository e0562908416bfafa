#pragma once
// TrackBarrierHit: a car meeting a race track's own barrier (the boxes the track builder lays
// along the road edge), headless through RaceHarness. The player's car is placed on a straight
// stretch with a barrier on its right, aimed at it at `degrees` and sent off at a readout of 100,
// throttle held and the steering centred; the opponent races on as usual. Main thread.
//
//   TrackBarrierHit h = MeasureTrackBarrierHit(1, 10.0f);
//
//   touched     the barrier turned the car within 5 s
//   kept        readout 1 s after the first touch over the readout at the touch
//   rollRate    deg/s, the largest rate about the car's length axis in that second
//   lift        m/s, the largest speed away from the road surface in that second
//   heading     degrees, heading against the road 1 s after the touch (positive: toward the barrier,
//               negative: thrown back across the road)
//   upright     the roof stayed up
#include <cstdint>

namespace lap::test {

struct TrackBarrierHit {
    bool touched = false;
    float kept = 0.0f;
    float rollRate = 0.0f;
    float lift = 0.0f;
    float heading = 0.0f;
    bool upright = true;
};

// `along` picks the stretch: the first straight one from that fraction of the lap on.
TrackBarrierHit MeasureTrackBarrierHit(int level, float degrees, float along = 0.5f, int car = 0);

}  // namespace lap::test
