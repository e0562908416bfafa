// The computer driver's racing line and braking flags on small track fixtures: the line opens the
// corners within the road; the flags start where the driver must brake and move with its braking,
// the slope of the approach and the bank of the corner.
#include "game/track/RacingLine.h"
#include "tests/content/tracks/TrackFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lap;
using namespace lap::content;
using namespace lap::content::test;
using namespace lap::game;
using nlohmann::json;

namespace {

TEST(RacingLine, RacingLineOpensTheCornersWithinTheRoad) {
    struct Bends {
        float centreMax = 0, lineMax = 0, centreSum = 0, lineSum = 0;
    };
    auto measure = [](const Centreline& c, const std::vector<float>& line) {
        std::vector<Vector3> centre, raced;
        for (size_t i = 0; i < c.size(); ++i) {
            EXPECT_LE(std::fabs(line[i]), c.samples[i].width * 0.5f - kLineMargin + 0.05f);
            centre.push_back(c.samples[i].position);
            raced.push_back(LinePoint(c, line, i));
        }
        const auto kc = PlanCurvature(centre, 2), kl = PlanCurvature(raced, 2);
        Bends b;
        for (size_t i = 0; i < c.size(); ++i) {
            b.centreMax = std::max(b.centreMax, std::fabs(kc[i]));
            b.lineMax = std::max(b.lineMax, std::fabs(kl[i]));
            b.centreSum += kc[i] * kc[i];
            b.lineSum += kl[i] * kl[i];
        }
        return b;
    };
    // Ordinary bends: the line is straighter everywhere and much less tight at its tightest.
    {
        const auto t = Load(OvalTrack());
        const Centreline c = Line(*t);
        const Bends b = measure(c, SolveRacingLine(c));
        EXPECT_LT(b.lineMax, 0.8f * b.centreMax);
        EXPECT_LT(b.lineSum, 0.9f * b.centreSum);
    }
    // A hairpin: in from the outside, the apex on the inside, out to the outside again.
    {
        const auto t = Load(HairpinTrack());
        const Centreline c = Line(*t);
        const std::vector<float> line = SolveRacingLine(c);
        (void)measure(c, line);
        const float start = t->finishS;  // the hairpin begins 310 m after the line, ends 62.8 m on
        const float entry = line[c.indexAt(start + 290.0f)];
        const float apex = line[c.indexAt(start + 310.0f + 31.4f)];
        const float exit = line[c.indexAt(start + 310.0f + 62.8f + 25.0f)];
        EXPECT_LT(entry, -2.0f);  // left: the outside of a right-hander
        EXPECT_GT(apex, 2.0f);
        EXPECT_LT(exit, -1.0f);
    }
}

// The computer driver's braking flags on a fixture (the hairpin by default), markers every 10 m
// on the centre line: how the flags move with the driver's braking, the slope of the approach and
// the bank of the corner.
struct HairpinFlags {
    std::shared_ptr<const TrackData> track;
    Centreline line;
    std::vector<float> markerS;
    explicit HairpinFlags(const json& file = HairpinTrack()) : track(Load(file)), line(Line(*track)) {
        for (float s = 20.0f; s < line.length - 5.0f; s += 10.0f) markerS.push_back(std::fmod(track->finishS + s, line.length));
    }
    std::vector<bool> flags(const FollowerModel& m = {}) const {
        return FollowerBrakeFlags(line, std::vector<float>(line.size(), 0.0f), markerS, m);
    }
    // Distance from the line to the first flag of the lap (metres; -1 when none).
    float firstFlag(const std::vector<bool>& f) const {
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i]) return Rel(*track, line.length, markerS[i]);
        return -1.0f;
    }
    int count(const std::vector<bool>& f, float from, float to) const {
        int n = 0;
        for (size_t i = 0; i < f.size(); ++i) {
            const float rel = Rel(*track, line.length, markerS[i]);
            if (f[i] && rel >= from && rel < to) ++n;
        }
        return n;
    }
};

TEST(RacingLine, BrakingFlagsStartWhereTheDriverMustBrakeForTheHairpin) {
    HairpinFlags h;
    const float hairpin = 310.0f;  // the hairpin's start, from the line
    const std::vector<bool> base = h.flags();
    ASSERT_EQ(base.size(), h.markerS.size());
    const float first = h.firstFlag(base);
    // Braking starts on the straight before the hairpin, early enough to come down from the
    // speed reached there at the model's braking, and nowhere before.
    ASSERT_GT(first, 0.0f);
    EXPECT_LT(first, hairpin);
    EXPECT_EQ(h.count(base, 0.0f, first), 0);
    const FollowerModel m;
    EXPECT_GT(hairpin - first, (20.0f * 20.0f - m.brakeFloor * m.brakeFloor) / (2.0f * m.brake))
        << "too late to come down from 20 m/s";
    // The whole approach from the first flag to the hairpin is braking or short gaps between.
    EXPECT_GE(h.count(base, first, hairpin), static_cast<int>((hairpin - first) / 10.0f) / 2);

    // A driver that brakes harder starts later; one that brakes softer, earlier.
    FollowerModel hard, soft;
    hard.brake = 2.0f * m.brake;
    soft.brake = 0.5f * m.brake;
    EXPECT_GT(h.firstFlag(h.flags(hard)), first);
    EXPECT_LT(h.firstFlag(h.flags(soft)), first);

    // A straight that descends 30 m into the hairpin: faster there, longer to stop, earlier flags.
    HairpinFlags down;
    for (TrackSample& smp : down.line.samples) {
        const float rel = Rel(*down.track, down.line.length, smp.s);
        if (rel < hairpin) smp.position.y += 30.0f * (1.0f - rel / hairpin);
    }
    EXPECT_LT(down.firstFlag(down.flags()), first - 10.0f);

}

TEST(RacingLine, BrakingFlagsFollowTheCorneringGivenAlongTheRoad) {
    HairpinFlags h;
    const FollowerModel m;
    const size_t n = h.line.size();
    const std::vector<bool> base = h.flags();
    auto with = [&](float figure) {
        return FollowerBrakeFlags(h.line, std::vector<float>(n, 0.0f), h.markerS, m, std::vector<float>(n, figure));
    };
    // The model's own figure given everywhere changes nothing.
    EXPECT_EQ(with(m.lateral), base);
    // Trusted with less cornering, the driver brakes more; with more, less. (The hairpin itself
    // is taken near the braking floor either way, so where braking starts may stay.)
    const std::vector<bool> timid = with(0.5f * m.lateral), bold = with(2.0f * m.lateral);
    auto flagged = [](const std::vector<bool>& f) { return std::count(f.begin(), f.end(), true); };
    EXPECT_LE(h.firstFlag(timid), h.firstFlag(base));
    EXPECT_GE(h.firstFlag(bold), h.firstFlag(base));
    EXPECT_GT(flagged(timid), flagged(base));
    EXPECT_LT(flagged(bold), flagged(base));
    // A figure list of the wrong length is ignored rather than read past its end.
    EXPECT_EQ(FollowerBrakeFlags(h.line, std::vector<float>(n, 0.0f), h.markerS, m, std::vector<float>(3, 0.5f)), base);
}

TEST(RacingLine, BrakingFlagsCountTheBankOfACorner) {
    // The rounded rectangle (radius 40 m corners, 200 m straights): the first corner banked into
    // the turn carries more speed, so fewer markers up to its end are flagged than when flat;
    // banked against the turn, not fewer.
    auto flagged = [](float bank) {
        HairpinFlags b(SegmentTrack());
        const float corner = 200.0f - b.track->finishS, end = corner + 62.8f;
        for (TrackSample& smp : b.line.samples) {
            const float rel = Rel(*b.track, b.line.length, smp.s);
            if (rel >= corner && rel < end) smp.bank = bank;
        }
        return b.count(b.flags(), 0.0f, end);
    };
    const int flat = flagged(0.0f);
    EXPECT_GT(flat, 0);
    EXPECT_LT(flagged(20.0f), flat);
    EXPECT_GE(flagged(-20.0f), flat);
}

}  // namespace
