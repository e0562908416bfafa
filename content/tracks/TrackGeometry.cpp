/*
 * Turns a track description into evenly spaced road samples, then checks them and derives speeds
 * and waypoints from them. Points or integrated segments become one list of control points, which
 * BuildCentreline fits with closed spline spans and resamples by arc length. The other functions
 * only read the resulting Centreline, so it must be built first. The offsets and speeds passed
 * between them are arrays parallel to its samples, and indices wrap round the lap. Rule violations
 * are appended to a shared error list rather than thrown.
 */
#include "content/tracks/TrackGeometry.h"

#include "platform/core/Mathf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace lap::content {

namespace {

constexpr int kSubSteps = 32;

// Eases from 0 to 1 with zero slope at both ends, so x a quarter of the way gives 0.156 rather
// than 0.25. The two edges must differ, since their distance is a divisor.
float Smoothstep(float e0, float e1, float x) {
    const float t = Clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A control point of the spline in 3D plus its scalar channels.
struct Ctrl {
    Vector3 p;
    float w = 12.0f;
    float bank = 0.0f;
    // When set, the bank value above is ignored and BuildCentreline computes one from the corner's
    // curvature.
    bool bankAuto = false;
    bool bridge = false;
    // Index into the track's points or segments, carried through to the samples so that errors can
    // name the element.
    int source = 0;
};

// Centripetal Catmull-Rom span between c1 and c2 (Barry-Goldman pyramid).
struct Span {
    // Knot values of the four points. Only t1 to t2 is drawn; the outer two knots shape how the
    // curve enters and leaves.
    float t0 = 0, t1 = 0, t2 = 0, t3 = 0;
    Vector3 p0, p1, p2, p3;

    static float Knot(const Vector3& a, const Vector3& b) {
        // The floor keeps coincident points from producing a zero knot interval, which eval would
        // divide by.
        return std::max(std::sqrt((b - a).magnitude()), 1e-3f);
    }
    void init(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        p0 = a;
        p1 = b;
        p2 = c;
        p3 = d;
        t0 = 0.0f;
        // Knots accumulate, so chords of 4, 9 and 16 m give 0, 2, 5 and 9.
        t1 = t0 + Knot(a, b);
        t2 = t1 + Knot(b, c);
        t3 = t2 + Knot(c, d);
    }
    // u in [0, 1] maps to t in [t1, t2].
    template <typename T>
    T eval(float u, const T& a, const T& b, const T& c, const T& d) const {
        // At u = 0 the blends collapse to b and at u = 1 to c, so neighbouring spans meet exactly
        // at their shared control point. T needs only addition and scaling by a float, which lets
        // positions and scalar channels share the same code.
        const float t = t1 + (t2 - t1) * u;
        const T a1 = a * ((t1 - t) / (t1 - t0)) + b * ((t - t0) / (t1 - t0));
        const T a2 = b * ((t2 - t) / (t2 - t1)) + c * ((t - t1) / (t2 - t1));
        const T a3 = c * ((t3 - t) / (t3 - t2)) + d * ((t - t2) / (t3 - t2));
        const T b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
        const T b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
        return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
    }
    Vector3 position(float u) const { return eval(u, p0, p1, p2, p3); }
};

float ScalarCR(const Span& sp, float u, float a, float b, float c, float d) {
    const float v = sp.eval(u, a, b, c, d);
    // The raw spline can bulge past its control values: 8, 12, 12, 8 on equal knots reaches 12.5
    // halfway, and the clamp holds it at 12.
    return Clamp(v, std::min(b, c), std::max(b, c));
}

// The control points of a track given by points.
std::vector<Ctrl> CtrlFromPoints(const TrackData& track) {
    std::vector<Ctrl> out;
    out.reserve(track.points.size());
    for (size_t i = 0; i < track.points.size(); ++i) {
        const TrackPoint& tp = track.points[i];
        Ctrl c;
        // Plan coordinates of the file become world x and z, and the separate height becomes world
        // y.
        c.p = {tp.p.x, tp.y, tp.p.y};
        c.w = tp.w;
        c.bank = tp.bank;
        c.bankAuto = tp.bankAuto;
        c.bridge = tp.bridge;
        c.source = static_cast<int>(i);
        out.push_back(c);
    }
    return out;
}

// Turtle integration of segments every 1 m, closure spread over the lap, then every 8th point.
bool CtrlFromSegments(const TrackData& track, std::vector<Ctrl>& out, std::vector<TrackError>& errors) {
    // State after each integration step. Source is the segment that produced the step, and the
    // heading is kept for the closure test.
    struct Step {
        Vector3 p;
        float heading;
        float w, bank;
        bool bridge;
        int source;
    };
    std::vector<Step> steps;
    float x = track.segmentsStart.x, z = track.segmentsStart.y;
    // Heading 0 points along +z and grows towards +x, which matches the sin and cos used below.
    // Positive curvature therefore raises the heading.
    float heading = track.segmentsHeading * kDeg2Rad;
    float y = track.segmentsStartY, w = track.segmentsStartW, bank = 0.0f;
    // The start itself is an entry, so the list holds one more element than there are steps.
    steps.push_back({{x, y, z}, heading, w, bank, false, 0});
    for (size_t k = 0; k < track.segments.size(); ++k) {
        const TrackSegment& sg = track.segments[k];
        float len = sg.length;
        // An arc's length follows from its radius and angle: 50 m through 90 degrees is about 78.5
        // m.
        if (sg.kind == TrackSegment::Kind::Arc) len = sg.radius * std::fabs(sg.angle) * kDeg2Rad;
        // Written as a negated comparison so that NaN is skipped along with zero and negative
        // lengths.
        if (!(len > 0.0f)) continue;
        // A segment states the height, width and bank to reach at its end. A value it leaves out
        // carries over from the segment before.
        const float y0 = y, y1 = sg.hasY ? sg.y : y;
        const float w0 = w, w1 = sg.hasW ? sg.w : w;
        const float b0 = bank, b1 = sg.hasBank ? sg.bank : bank;
        // Rounding up keeps each step at 1 m or less and ends the last one on the segment's end:
        // 78.5 m becomes 79 steps of 0.994 m.
        const int n = std::max(1, static_cast<int>(std::ceil(len)));
        const float h = len / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            // Clothoid curvature is linear in distance, so sampling it at the middle of each step
            // gives the exact heading change for the step.
            const float sMid = (static_cast<float>(i) + 0.5f) * h;
            float kappa = 0.0f;
            switch (sg.kind) {
                case TrackSegment::Kind::Straight: kappa = 0.0f; break;
                case TrackSegment::Kind::Arc: kappa = (sg.right ? 1.0f : -1.0f) / sg.radius; break;
                case TrackSegment::Kind::Clothoid: kappa = sg.k0 + (sg.k1 - sg.k0) * (sMid / len); break;
            }
            // The chord of an arc points along the heading halfway through it. Moving along the
            // old heading instead would push every curve outwards and spoil the closure.
            const float hMid = heading + kappa * h * 0.5f;
            x += std::sin(hMid) * h;
            z += std::cos(hMid) * h;
            heading += kappa * h;
            // The i + 1 makes the ratio reach 1 on the last step, so the segment finishes on its
            // target values. The easing leaves no kink in grade where two segments join.
            const float f = Smoothstep(0.0f, 1.0f, (static_cast<float>(i) + 1.0f) * h / len);
            y = y0 + (y1 - y0) * f;
            w = w0 + (w1 - w0) * f;
            bank = b0 + (b1 - b0) * f;
            steps.push_back({{x, y, z}, heading, w, bank, sg.bridge, static_cast<int>(k)});
        }
    }
    // Also guarantees enough steps for the every-8th pick below: 40 entries still yield five
    // control points.
    if (steps.size() < 40) {
        errors.push_back({track.file, "/segments", "E_LENGTH",
                          fmt::format("segments add up to {:.0f} m, far below a lap of 700 m",
                                      static_cast<float>(steps.size()) - 1.0f)});
        return false;
    }
    // Closure: the end must meet the start in position and heading.
    const Step& first = steps.front();
    const Step& last = steps.back();
    // Held by value because the spreading loop below moves the very steps that first and last
    // refer to.
    const Vector3 gap = last.p - first.p;
    const float planGap = std::sqrt(gap.x * gap.x + gap.z * gap.z);
    // A full lap turns by 360 degrees either way, so only the remainder counts. A turn of 358.5
    // leaves 358.5, which the next lines fold to -1.5, and that is within the limit.
    float dh = std::fmod((last.heading - first.heading) * kRad2Deg, 360.0f);
    if (dh > 180.0f) dh -= 360.0f;
    if (dh < -180.0f) dh += 360.0f;
    // All three checks run before returning, so one attempt reports every closure problem.
    bool ok = true;
    if (planGap > 2.0f) {
        errors.push_back({track.file, "/segments", "E_CLOSURE",
                          fmt::format("segments end {:.1f} m from their start (limit 2 m)", planGap)});
        ok = false;
    }
    if (std::fabs(dh) > 2.0f) {
        errors.push_back({track.file, "/segments", "E_CLOSURE",
                          fmt::format("segments end heading {:.1f} degrees off their start (limit 2)", dh)});
        ok = false;
    }
    if (std::fabs(gap.y) > 0.5f) {
        errors.push_back({track.file, "/segments", "E_CLOSURE",
                          fmt::format("segments end {:.1f} m above their start (limit 0.5 m)", gap.y)});
        ok = false;
    }
    if (!ok) return false;
    // Spread the position error linearly over the lap; drop the duplicate end point.
    const size_t n = steps.size() - 1;
    // Step 0 stays put and step n moves by the whole gap onto it. With a 1.6 m gap over 800 steps,
    // step 400 moves 0.8 m. Height is spread in the same way as plan position.
    for (size_t i = 0; i <= n; ++i) steps[i].p -= gap * (static_cast<float>(i) / static_cast<float>(n));
    steps.pop_back();
    constexpr size_t kEvery = 8;
    for (size_t i = 0; i < steps.size(); i += kEvery) {
        // Avoid a last point bunched against the first.
        if (i + kEvery / 2 > steps.size()) break;
        // The break above leaves 4 to 11 steps between the last control point and the first: 804
        // steps keep the one at 800, while 803 stop at 792.
        Ctrl c;
        c.p = steps[i].p;
        c.w = steps[i].w;
        c.bank = steps[i].bank;
        c.bridge = steps[i].bridge;
        c.source = steps[i].source;
        out.push_back(c);
    }
    return out.size() >= 4;
}

}  // namespace

std::string Centreline::pointerOf(size_t i) const {
    // An index past the samples falls back to the whole array, for example "/points".
    if (i >= source.size()) return "/" + sourceKey;
    return fmt::format("/{}/{}", sourceKey, source[i]);
}

// The order of the stages matters: curvature needs the sampled positions, automatic banks need
// curvature, and the final frames need both tangents and banks. Too few control points or a
// degenerate length return false without adding an error.
bool BuildCentreline(const TrackData& track, Centreline& out, std::vector<TrackError>& errors) {
    // Clears the caller's object so that nothing from an earlier build survives, even on failure.
    out = Centreline{};
    std::vector<Ctrl> ctrl;
    if (!track.segments.empty()) {
        out.sourceKey = "segments";
        if (!CtrlFromSegments(track, ctrl, errors)) return false;
    } else {
        out.sourceKey = "points";
        ctrl = CtrlFromPoints(track);
    }
    const size_t m = ctrl.size();
    // With fewer than four control points, the wrapped indices of a single span would repeat a
    // point.
    if (m < 4) return false;
    auto C = [&](long i) -> const Ctrl& {
        const long mm = static_cast<long>(m);
        // The remainder of a negative number is negative in C++, so m is added before the second
        // one: with m = 10, index -1 becomes 9.
        return ctrl[static_cast<size_t>(((i % mm) + mm) % mm)];
    };
    std::vector<Span> spans(m);
    for (size_t j = 0; j < m; ++j) {
        const long jj = static_cast<long>(j);
        // Span j runs from control point j to j + 1; the points on either side only shape it.
        spans[j].init(C(jj - 1).p, C(jj).p, C(jj + 1).p, C(jj + 2).p);
    }
    // Cumulative arc-length table.
    std::vector<float> cum(m * kSubSteps + 1, 0.0f);
    float total = 0.0f;
    for (size_t j = 0; j < m; ++j) {
        Vector3 prev = spans[j].position(0.0f);
        for (int k = 1; k <= kSubSteps; ++k) {
            const Vector3 p = spans[j].position(static_cast<float>(k) / kSubSteps);
            total += (p - prev).magnitude();
            // Entry j * 32 + k is the distance to sub-step k of span j, so entry 70 is 6/32 of the
            // way through span 2. Entry 0 stays 0.
            cum[j * kSubSteps + static_cast<size_t>(k)] = total;
            prev = p;
        }
    }
    // The negated comparison also rejects a NaN length, before it reaches the sample count.
    if (!(total > 1.0f) || !std::isfinite(total)) return false;
    // Spacing is stretched to fit a whole number of samples, so the seam has the same gap as
    // everywhere else: 1001 m gives 501 samples 1.998 m apart. The minimum of 8 matches what
    // SpeedProfile and PlaceWaypoints require.
    const size_t n = std::max<size_t>(8, static_cast<size_t>(std::lround(total / 2.0f)));
    const float ds = total / static_cast<float>(n);
    out.length = total;
    out.ds = ds;
    out.samples.resize(n);
    out.source.resize(n);
    out.bridge.resize(n);
    std::vector<size_t> spanOf(n);
    std::vector<float> uOf(n);
    for (size_t i = 0; i < n; ++i) {
        const float s = static_cast<float>(i) * ds;
        // Finds the first table entry beyond s, so s lies between that entry and the one before.
        // At s = 0 this is entry 1; rounding near the end of the lap is caught by the clamp below.
        const auto it = std::upper_bound(cum.begin(), cum.end(), s);
        size_t idx = static_cast<size_t>(std::max<long>(1, it - cum.begin()));
        if (idx >= cum.size()) idx = cum.size() - 1;
        const float c0 = cum[idx - 1], c1 = cum[idx];
        const float f = c1 > c0 ? (s - c0) / (c1 - c0) : 0.0f;
        // Converts the table position to spans: entry 70 plus half a sub-step is 70.5 / 32 =
        // 2.203, meaning span 2 at u = 0.203.
        const float g = (static_cast<float>(idx - 1) + f) / kSubSteps;
        size_t span = std::min(static_cast<size_t>(g), m - 1);
        const float u = Clamp(g - static_cast<float>(span), 0.0f, 1.0f);
        spanOf[i] = span;
        uOf[i] = u;
        TrackSample& smp = out.samples[i];
        smp.s = s;
        smp.position = spans[span].position(u);
        const Ctrl& a = C(static_cast<long>(span));
        const Ctrl& b = C(static_cast<long>(span) + 1);
        const long sl = static_cast<long>(span);
        smp.width = ScalarCR(spans[span], u, C(sl - 1).w, a.w, b.w, C(sl + 2).w);
        // Source and bridge cannot be blended, so they switch from one control point to the next
        // at the middle of the span's parameter range.
        out.source[i] = (u < 0.5f ? a : b).source;
        out.bridge[i] = (u < 0.5f ? a : b).bridge ? 1 : 0;
    }
    // Tangents by central differences (closed), plan curvature.
    std::vector<Vector3> pos(n);
    for (size_t i = 0; i < n; ++i) pos[i] = out.samples[i].position;
    for (size_t i = 0; i < n; ++i) {
        // Uses the neighbours on both sides, about 4 m apart, and keeps the height difference, so
        // the tangent follows the grade.
        const Vector3 d = out.at(static_cast<long>(i) + 1).position - out.at(static_cast<long>(i) - 1).position;
        out.samples[i].tangent = d.normalized();
    }
    const std::vector<float> kappa = PlanCurvature(pos, 2);
    for (size_t i = 0; i < n; ++i) out.samples[i].curvature = kappa[i];

    // Banks: "auto" control points take the corner's design bank first.
    std::vector<float> bank(m);
    // Automatic values are filled in per control point before interpolation, so they blend
    // smoothly into banks given in the file.
    for (size_t j = 0; j < m; ++j) bank[j] = ctrl[j].bank;
    for (size_t j = 0; j < m; ++j) {
        if (!ctrl[j].bankAuto) continue;
        // The sample nearest to the control point: the first sample of its span.
        size_t best = 0;
        float bestD = 1e30f;
        for (size_t i = 0; i < n; ++i) {
            const float d = (out.samples[i].position - ctrl[j].p).sqrMagnitude();
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        const float k = kappa[best];
        const float vTop = track.waypoints.topSpeed;
        // Sideways demand at top speed in units of gravity, capped at the grip. The bank is half
        // the angle that would balance it: 0.2 gives 11.3 degrees, halved to about 5.7. The 12
        // degree cap takes over from roughly 0.45.
        const float lateral = std::min(vTop * vTop * std::fabs(k) / kGravity, track.waypoints.grip);
        const float deg = Clamp(0.5f * std::atan(lateral) * kRad2Deg, 0.0f, 12.0f);
        bank[j] = k >= 0.0f ? deg : -deg;
    }
    for (size_t i = 0; i < n; ++i) {
        const long sl = static_cast<long>(spanOf[i]);
        auto B = [&](long q) {
            const long mm = static_cast<long>(m);
            return bank[static_cast<size_t>(((q % mm) + mm) % mm)];
        };
        // Reuses the span and u found for the position, so bank and position stay in step along
        // the road.
        out.samples[i].bank = ScalarCR(spans[spanOf[i]], uOf[i], B(sl - 1), B(sl), B(sl + 1), B(sl + 2));
    }
    // Level frames, then bank about the tangent.
    for (size_t i = 0; i < n; ++i) {
        TrackSample& smp = out.samples[i];
        Vector3 right = Vector3::Cross(Vector3::up(), smp.tangent).normalized();
        // A unit vector has squared length 1, so a value under 0.5 means the tangent was vertical
        // and the cross product gave no direction.
        if (right.sqrMagnitude() < 0.5f) right = Vector3::right();
        const Vector3 up = Vector3::Cross(smp.tangent, right).normalized();
        const float b = smp.bank * kDeg2Rad;
        const float cb = std::cos(b), sb = std::sin(b);
        // On a level road, 10 degrees lowers the right edge by about 0.17 m for each metre from
        // the centre line.
        smp.right = (right * cb - up * sb).normalized();
        smp.up = (up * cb + right * sb).normalized();
    }
    return true;
}

// Checks are independent and all of them run, so one call can report several rules. An empty line
// returns without an error.
void ValidateGeometry(const TrackData& track, const Centreline& line, std::vector<TrackError>& errors) {
    const size_t n = line.size();
    if (n == 0) return;
    const float L = line.length;
    if (L < kMinLap || L > kMaxLap)
        errors.push_back({track.file, "/" + line.sourceKey, "E_LENGTH",
                          fmt::format("lap length {:.0f} m is outside {:.0f}..{:.0f} m", L, kMinLap, kMaxLap)});

    // Reports contiguous runs of failing samples once each, at the worst sample.
    auto runs = [&](auto fails, auto report) {
        size_t i = 0;
        // Start scanning at a passing sample so a run across the seam is reported once.
        size_t start = 0;
        while (start < n && fails(start)) ++start;
        // With every sample failing there is no passing place to start from, so the whole lap
        // counts as one run.
        if (start == n) {
            report(0, n);
            return;
        }
        // c counts the samples covered since start, and the inner loop advances it too, so the
        // scan ends after one lap. With 10 samples and 8, 9, 0 and 1 failing, start is 2 and a
        // single run of length 4 is reported from 8.
        for (size_t c = 0; c < n;) {
            i = (start + c) % n;
            if (!fails(i)) {
                ++c;
                continue;
            }
            const size_t first = i;
            size_t len = 0;
            while (c < n && fails((start + c) % n)) {
                ++c;
                ++len;
            }
            report(first, len);
        }
    };

    // Grade over 20 m.
    const long win = std::max<long>(1, std::lround(20.0f / line.ds));
    auto grade = [&](size_t i) {
        const TrackSample& a = line.samples[i];
        const TrackSample& b = line.at(static_cast<long>(i) + win);
        const float dx = b.position.x - a.position.x, dz = b.position.z - a.position.z;
        // The floor avoids dividing by zero when the two samples lie above one another.
        const float plan = std::max(std::sqrt(dx * dx + dz * dz), 1e-3f);
        return (b.position.y - a.position.y) / plan;
    };
    runs([&](size_t i) { return std::fabs(grade(i)) > 0.20f; },
         [&](size_t first, size_t len) {
             size_t worst = first;
             for (size_t k = 0; k < len; ++k)
                 if (std::fabs(grade((first + k) % n)) > std::fabs(grade(worst))) worst = (first + k) % n;
             errors.push_back({track.file, line.pointerOf(worst), "E_GRADE",
                               fmt::format("grade {:.0f} % over 20 m at s = {:.0f} m exceeds 20 %",
                                           std::fabs(grade(worst)) * 100.0f, line.samples[worst].s)});
         });

    // Corner radius against the inner edge.
    auto minRadius = [&](size_t i) { return line.samples[i].width * 0.5f + track.shoulder + 2.0f; };
    // Near-zero curvature is treated as a very large radius instead of being divided by.
    auto radius = [&](size_t i) {
        const float k = std::fabs(line.samples[i].curvature);
        return k > 1e-6f ? 1.0f / k : 1e6f;
    };
    runs([&](size_t i) { return radius(i) < minRadius(i); },
         [&](size_t first, size_t len) {
             size_t worst = first;
             for (size_t k = 0; k < len; ++k)
                 if (radius((first + k) % n) < radius(worst)) worst = (first + k) % n;
             errors.push_back({track.file, line.pointerOf(worst), "E_RADIUS",
                               fmt::format("corner radius {:.1f} m at s = {:.0f} m is below {:.1f} m "
                                           "(half width + shoulder + 2 m)",
                                           radius(worst), line.samples[worst].s, minRadius(worst))});
         });

    // A straight for the grid after the finish line.
    {
        const long i0 = static_cast<long>(line.indexAt(track.finishS));
        // About 20 samples at the usual 2 m spacing; the loop includes both ends and may run past
        // the seam.
        const long cnt = std::lround(40.0f / line.ds);
        float worst = 0.0f;
        for (long k = 0; k <= cnt; ++k) worst = std::max(worst, std::fabs(line.at(i0 + k).curvature));
        if (worst > 1.0f / 250.0f)
            errors.push_back({track.file, "/finishS", "E_GRID",
                              fmt::format("the 40 m after the finish line (s = {:.0f} m) bend to a {:.0f} m "
                                          "radius; the grid needs a straight (radius >= 250 m)",
                                          track.finishS, 1.0f / worst)});
    }

    // Crossings: hash footprints into 16 m cells; far-apart stretches that overlap must both be
    // bridges with enough clearance.
    {
        constexpr float kCell = 16.0f;
        auto key = [](int cx, int cz) {
            // The cast to 32 bits unsigned keeps a negative cz from sign-extending over the half
            // that holds cx.
            return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
        };
        std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
        auto half = [&](size_t i) { return line.samples[i].width * 0.5f + track.shoulder + 1.0f; };
        for (size_t i = 0; i < n; ++i) {
            const Vector3& p = line.samples[i].position;
            // Each sample enters every cell its square footprint touches: x = 30 with h = 8 covers
            // 22 to 38, cells 1 and 2. Two footprints that overlap therefore share at least one
            // cell, and no crossing is missed.
            const float h = half(i);
            const int x0 = static_cast<int>(std::floor((p.x - h) / kCell));
            const int x1 = static_cast<int>(std::floor((p.x + h) / kCell));
            const int z0 = static_cast<int>(std::floor((p.z - h) / kCell));
            const int z1 = static_cast<int>(std::floor((p.z + h) / kCell));
            for (int cx = x0; cx <= x1; ++cx)
                for (int cz = z0; cz <= z1; ++cz) cells[key(cx, cz)].push_back(static_cast<uint32_t>(i));
        }
        std::vector<uint8_t> bad(n, 0);
        std::vector<float> badGap(n, 0.0f);
        for (const auto& [k, list] : cells) {
            for (size_t a = 0; a < list.size(); ++a) {
                for (size_t b = a + 1; b < list.size(); ++b) {
                    const size_t i = list[a], j = list[b];
                    float ds = std::fabs(line.samples[i].s - line.samples[j].s);
                    // Takes the shorter way round the lap: on 1000 m, samples at 10 and 990 are 20
                    // m apart, not 980.
                    ds = std::min(ds, L - ds);
                    const float wmax = std::max(line.samples[i].width, line.samples[j].width);
                    // Stretches close along the road naturally overlap. With a 12 m width and a 1
                    // m shoulder, pairs within 38 m are ignored.
                    if (ds <= 3.0f * wmax + 2.0f * track.shoulder) continue;
                    const Vector3 d = line.samples[i].position - line.samples[j].position;
                    const float plan = std::sqrt(d.x * d.x + d.z * d.z);
                    if (plan >= half(i) + half(j)) continue;
                    const float gap = std::fabs(d.y);
                    const bool bridged = line.bridge[i] && line.bridge[j] && gap >= kMinBridgeGap;
                    if (bridged) continue;
                    // Mark the one that comes first along the lap (report each crossing once).
                    const size_t first = line.samples[i].s < line.samples[j].s ? i : j;
                    // A pair can share several cells and be tested more than once; setting the
                    // same mark again does no harm.
                    bad[first] = 1;
                    badGap[first] = gap;
                }
            }
        }
        runs([&](size_t i) { return bad[i] != 0; },
             [&](size_t first, size_t len) {
                 (void)len;
                 // The report uses the first sample of the run, and its bridge mark selects the
                 // wording.
                 const bool flagged = line.bridge[first] != 0;
                 errors.push_back(
                     {track.file, line.pointerOf(first), "E_OVERLAP",
                      flagged ? fmt::format("the road at s = {:.0f} m crosses another part of the lap with "
                                            "{:.1f} m clearance; a bridge needs {:.0f} m",
                                            line.samples[first].s, badGap[first], kMinBridgeGap)
                              : fmt::format("the road at s = {:.0f} m overlaps another part of the lap "
                                            "(mark both stretches \"bridge\" with >= {:.0f} m clearance)",
                                            line.samples[first].s, kMinBridgeGap)});
             });
    }
}

// Starts from the cornering limit at each sample, then lowers it where the car could not brake or
// accelerate in time. The passes only ever reduce speeds. The offsets need one entry per sample.
std::vector<float> SpeedProfile(const Centreline& line, const std::vector<float>& offsets, float topSpeed, float grip) {
    const size_t n = line.size();
    std::vector<float> v(n, topSpeed);
    if (n < 8) return v;
    std::vector<Vector3> pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = LinePoint(line, offsets, i);
    const std::vector<float> k = PlanCurvature(pts, 2);
    for (size_t i = 0; i < n; ++i) {
        const float ak = std::fabs(k[i]);
        // With grip 1 and gravity near 9.8, a 40 m radius allows about 19.8 m/s. Nearly straight
        // samples skip the division and take the top speed.
        v[i] = ak > 1e-6f ? std::min(topSpeed, std::sqrt(grip * kGravity / ak)) : topSpeed;
    }
    // Start both passes at the slowest point so one trip around the closed lap converges.
    size_t slowest = 0;
    // Neither pass can lower the slowest sample, because its neighbours are at least as fast, so
    // it is a fixed start for both.
    for (size_t i = 1; i < n; ++i)
        if (v[i] < v[slowest]) slowest = i;
    const float ds = line.ds;
    for (size_t c = 1; c <= n; ++c) {  // backward: braking into each corner
        const size_t i = (slowest + n - c) % n;
        const size_t nx = (i + 1) % n;
        // From v^2 = v_next^2 + 2 a ds: if the next sample allows 20 m/s and lies 2 m ahead, this
        // one may be at most 20.7 m/s.
        v[i] = std::min(v[i], std::sqrt(v[nx] * v[nx] + 2.0f * kBrakeDecel * ds));
    }
    for (size_t c = 1; c <= n; ++c) {  // forward: accelerating out
        const size_t i = (slowest + c) % n;
        const size_t pv = (i + n - 1) % n;
        // A sample lowered here still ends up faster than the one before it, so the braking limits
        // set by the first pass keep holding.
        v[i] = std::min(v[i], std::sqrt(v[pv] * v[pv] + 2.0f * kAccel * ds));
    }
    return v;
}

std::vector<float> CorneringAlong(const TrackData& track, const Centreline& line, const FollowerModel& model) {
    const WaypointDef& w = track.waypoints;
    // A cornering value of zero or less in the track means the model's own figure applies.
    std::vector<float> out(line.size(), w.cornering > 0.0f ? w.cornering : model.lateral);
    const float L = line.length;
    for (size_t i = 0; i < out.size() && L > 0.0f; ++i) {
        // Distance past the finish line, which is how corner ranges are given. Adding two laps
        // keeps the argument of fmod positive: L = 1000, finishS = 900 and s = 50 give 1150, so
        // 150.
        const float rel = std::fmod(line.samples[i].s - track.finishS + 2.0f * L, L);
        for (const WaypointDef::Corner& c : w.corners)
            if (rel >= c.from && rel <= c.to) out[i] = c.cornering;
    }
    return out;
}

std::vector<WaypointInfo> PlaceWaypoints(const TrackData& track, const Centreline& line,
                                         const std::vector<float>& offsets, const std::vector<float>& speeds) {
    std::vector<WaypointInfo> out;
    const size_t n = line.size();
    if (n < 8) return out;
    const float L = line.length;
    auto sampleIndex = [&](float sRel) { return line.indexAt(track.finishS + sRel); };
    // Markers sit between the centre line and the racing line: a follower counts a marker only
    // within 5 m of it, and the line's extremes run close to the barriers.
    auto markerOffset = [&](size_t i, float width) {
        // On a 12 m road the limit is 3.5 m either side: an offset of 4 becomes 2.4, while 6
        // becomes 3.6 and is cut to 3.5. The road must be at least 5 m wide, or the two bounds
        // cross.
        return Clamp(offsets[i] * kMarkerLineShare, -(width * 0.5f - kMarkerEdgeMargin), width * 0.5f - kMarkerEdgeMargin);
    };
    std::vector<int> givenBrake;  // per marker: -1 from the follower model, else the file's flag
    auto add = [&](float sRel, int hasBrake, bool brake) {
        // Positions come in relative to the finish line and are stored as distance along the
        // centre line, wrapped into one lap.
        const float s = std::fmod(track.finishS + sRel + L, L);
        const size_t i = line.indexAt(s);
        const TrackSample smp = line.sampleAt(s);
        WaypointInfo w;
        w.number = static_cast<int>(out.size()) + 1;
        const float off = markerOffset(i, smp.width);
        w.position = smp.position + smp.right * off;
        w.s = s;
        w.targetSpeed = speeds[i];
        // Kept parallel to the output list, so each marker must be added through here for flag to
        // find its entry.
        givenBrake.push_back(hasBrake != 0 ? (brake ? 1 : 0) : -1);
        // Positive offsets lie to the right, leaving more room on the left: 2 m on a 12 m road
        // gives 8 m left and 4 m right.
        w.freeLeft = smp.width * 0.5f + off;
        w.freeRight = smp.width * 0.5f - off;
        out.push_back(w);
    };
    // The braking flags, from the computer driver's model (a flag given in the file wins).
    auto flag = [&]() {
        // Run once all markers are added, since the model needs every marker position together.
        std::vector<float> lineOffsets(n), markerS(out.size());
        // The model gets the markers' offsets at every sample, not those of the racing line, so
        // its path passes through the markers.
        for (size_t i = 0; i < n; ++i) lineOffsets[i] = markerOffset(i, line.samples[i].width);
        for (size_t j = 0; j < out.size(); ++j) markerS[j] = out[j].s;
        const FollowerModel model{};
        const std::vector<bool> flags = FollowerBrakeFlags(line, lineOffsets, markerS, model, CorneringAlong(track, line, model));
        for (size_t j = 0; j < out.size(); ++j) out[j].brake = givenBrake[j] >= 0 ? givenBrake[j] == 1 : flags[j];
    };
    if (!track.waypoints.markers.empty()) {
        // Hand-placed markers keep the order of the file, and the spacing and apex rules below do
        // not apply to them.
        for (const WaypointDef::Marker& m : track.waypoints.markers) add(m.s, m.hasBrake ? 1 : 0, m.brake);
        flag();
        return out;
    }
    // Line curvature for spacing and apexes.
    std::vector<Vector3> pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = LinePoint(line, offsets, i);
    const std::vector<float> k = PlanCurvature(pts, 2);
    auto absK = [&](float sRel) { return std::fabs(k[sampleIndex(sRel)]); };
    auto isApex = [&](float sRel) {
        const long i = static_cast<long>(sampleIndex(sRel));
        const float here = std::fabs(k[static_cast<size_t>(i)]);
        // Bends wider than 150 m never count as an apex, which keeps small ripples on straights
        // from attracting markers.
        if (here < 1.0f / 150.0f) return false;
        const long nn = static_cast<long>(n);
        // The sample must be at least as sharp as the three on each side, about 6 m either way,
        // wrapping at the seam.
        for (long d = -3; d <= 3; ++d)
            if (std::fabs(k[static_cast<size_t>(((i + d) % nn + nn) % nn)]) > here) return false;
        return true;
    };
    const float firstS = track.grid.first + track.grid.spacing + 4.0f;
    const float lastS = L - 5.0f;
    float s = firstS;
    add(s, 0, false);
    while (true) {
        float maxK = 0.0f;
        // Looks 20 m ahead, so the spacing tightens before the corner begins and not only inside
        // it.
        for (float q = s; q <= s + 20.0f; q += line.ds) maxK = std::max(maxK, absK(q));
        const float step = maxK > 1.0f / 60.0f ? 8.0f : (maxK > 1.0f / 150.0f ? 12.0f : 20.0f);
        float next = s + step;
        // An apex between here and the next spot takes the marker.
        for (float q = s + 3.0f; q < next; q += line.ds) {
            // The search starts 3 m ahead, so each marker advances by at least that much and the
            // outer loop must end.
            if (isApex(q)) {
                next = q;
                break;
            }
        }
        // Leaves at least 4 m before the closing marker: on a 1000 m lap that one sits at 995, and
        // generation stops beyond 991.
        if (next > lastS - 4.0f) break;
        add(next, 0, false);
        s = next;
    }
    add(lastS, 0, false);
    flag();
    return out;
}

}  // namespace lap::content
