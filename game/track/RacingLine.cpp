#include "game/track/RacingLine.h"

#include "platform/core/Mathf.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

Vector3 PlanNormalize(Vector3 v) {
    v.y = 0.0f;
    return v.normalized();
}

// Signed plan curvature through three points (Menger), positive for a right turn.
float Curv3(const Vector3& a, const Vector3& b, const Vector3& c) {
    const float abx = b.x - a.x, abz = b.z - a.z, bcx = c.x - b.x, bcz = c.z - b.z;
    const float acx = c.x - a.x, acz = c.z - a.z;
    const float cross = abz * bcx - abx * bcz;
    const float d = std::sqrt((abx * abx + abz * abz) * (bcx * bcx + bcz * bcz) * (acx * acx + acz * acz));
    return d > 1e-9f ? 2.0f * cross / d : 0.0f;
}

}  // namespace

size_t RoadLine::indexAt(float s) const {
    if (samples.empty()) return 0;
    const float u = s / ds;
    long i = static_cast<long>(std::lround(u));
    const long n = static_cast<long>(samples.size());
    i = ((i % n) + n) % n;
    return static_cast<size_t>(i);
}

RoadSample RoadLine::sampleAt(float s) const {
    if (samples.empty()) return {};
    float sw = std::fmod(s, length);
    if (sw < 0.0f) sw += length;
    const float u = sw / ds;
    const long i0 = static_cast<long>(std::floor(u));
    const float f = u - static_cast<float>(i0);
    const RoadSample& a = at(i0);
    const RoadSample& b = at(i0 + 1);
    RoadSample r;
    r.s = sw;
    r.position = Vector3::LerpUnclamped(a.position, b.position, f);
    r.tangent = Vector3::LerpUnclamped(a.tangent, b.tangent, f).normalized();
    r.width = a.width + (b.width - a.width) * f;
    r.bank = a.bank + (b.bank - a.bank) * f;
    r.curvature = a.curvature + (b.curvature - a.curvature) * f;
    Vector3 up = Vector3::LerpUnclamped(a.up, b.up, f);
    r.right = Vector3::Cross(up, r.tangent).normalized();
    r.up = Vector3::Cross(r.tangent, r.right).normalized();
    return r;
}

std::vector<float> PlanCurvature(const std::vector<Vector3>& pts, int k) {
    const long n = static_cast<long>(pts.size());
    std::vector<float> raw(pts.size(), 0.0f);
    if (n < 3) return raw;
    auto P = [&](long i) { return pts[static_cast<size_t>(((i % n) + n) % n)]; };
    for (long i = 0; i < n; ++i) {
        const Vector3 a = P(i - k), b = P(i), c = P(i + k);
        const float abx = b.x - a.x, abz = b.z - a.z, bcx = c.x - b.x, bcz = c.z - b.z;
        const float acx = c.x - a.x, acz = c.z - a.z;
        // Plan cross (ab x bc).y: positive for a right turn (+z toward +x).
        const float cross = abz * bcx - abx * bcz;
        const float la = std::sqrt(abx * abx + abz * abz), lb = std::sqrt(bcx * bcx + bcz * bcz);
        const float lc = std::sqrt(acx * acx + acz * acz);
        const float denom = la * lb * lc;
        raw[static_cast<size_t>(i)] = denom > 1e-6f ? 2.0f * cross / denom : 0.0f;
    }
    // Light smoothing: a 5-point box keeps the 2 m sampling noise out of radius checks.
    std::vector<float> out(raw.size());
    for (long i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (long j = -2; j <= 2; ++j) sum += raw[static_cast<size_t>(((i + j) % n + n) % n)];
        out[static_cast<size_t>(i)] = sum / 5.0f;
    }
    return out;
}

std::vector<float> SolveRacingLine(const RoadLine& line, float margin) {
    // Racing line by curvature relaxation: each point is moved across the road so its curvature
    // becomes the distance-weighted mean of its neighbours' (the line straightens where it can
    // and spreads each corner over the room the road gives), coarse to fine.
    const size_t n = line.size();
    std::vector<float> result(n, 0.0f);
    if (n < 8) return result;
    const size_t stride = std::max<size_t>(1, static_cast<size_t>(std::lround(5.0f / line.ds)));
    const size_t m = std::max<size_t>(8, n / stride);
    std::vector<size_t> idx(m);
    for (size_t k = 0; k < m; ++k) idx[k] = (k * n) / m;
    std::vector<Vector3> c(m), r(m);
    std::vector<float> limit(m), a(m, 0.0f);
    for (size_t k = 0; k < m; ++k) {
        const RoadSample& s = line.samples[idx[k]];
        c[k] = {s.position.x, 0.0f, s.position.z};
        r[k] = PlanNormalize(s.right);
        limit[k] = std::max(0.0f, s.width * 0.5f - margin);
    }
    const long mm = static_cast<long>(m);
    auto W = [&](long k) { return static_cast<size_t>(((k % mm) + mm) % mm); };
    auto P = [&](long k) {
        const size_t q = W(k);
        return c[q] + r[q] * a[q];
    };
    auto adjust = [&](long prev, long k, long next, float target) {
        const size_t q = W(k);
        // Put the point on the chord between its neighbours (zero curvature) ...
        const Vector3 pa = P(prev), pb = P(next);
        const float dx = pb.x - pa.x, dz = pb.z - pa.z;
        const float denom = r[q].x * dz - r[q].z * dx;
        float lane = a[q];
        if (std::fabs(denom) > 1e-6f) lane = ((pa.x - c[q].x) * dz - (pa.z - c[q].z) * dx) / denom;
        // ... then step across until it bends as wanted (curvature is near linear in the offset).
        const float dLane = 0.01f;
        const float dk = Curv3(pa, c[q] + r[q] * (lane + dLane), pb) - Curv3(pa, c[q] + r[q] * lane, pb);
        if (std::fabs(dk) > 1e-9f) lane += dLane / dk * (target - Curv3(pa, c[q] + r[q] * lane, pb));
        a[q] = Clamp(lane, -limit[q], limit[q]);
    };
    long top = 1;
    while (top * 8 <= mm) top *= 2;
    for (long step = top; step >= 1; step /= 2) {
        for (int iter = 0; iter < 60; ++iter) {
            for (long k = 0; k + step <= mm; k += step) {
                const Vector3 pp = P(k - 2 * step), pv = P(k - step), pk = P(k), pn = P(k + step), pnn = P(k + 2 * step);
                const float ri0 = Curv3(pp, pv, pk), ri1 = Curv3(pk, pn, pnn);
                const float lPrev = (pk - pv).magnitude(), lNext = (pn - pk).magnitude();
                const float target = (ri0 * lNext + ri1 * lPrev) / std::max(1e-3f, lNext + lPrev);
                adjust(k - step, k, k + step, target);
            }
        }
        // Fill the points between the coarse ones before the finer pass refines them.
        if (step > 1)
            for (long k = 0; k + step <= mm; k += step)
                for (long j = 1; j < step; ++j) {
                    const float f = static_cast<float>(j) / static_cast<float>(step);
                    const size_t q = W(k + j);
                    a[q] = Clamp(a[W(k)] + (a[W(k + step)] - a[W(k)]) * f, -limit[q], limit[q]);
                }
    }
    // Back to every sample: Catmull-Rom between the solved points (closed), mapped onto each
    // sample's banked right axis by its plan length.
    for (size_t k = 0; k < m; ++k) {
        const size_t i0 = idx[k];
        const size_t i1 = k + 1 < m ? idx[k + 1] : n;
        const long kk = static_cast<long>(k);
        const float y0 = a[W(kk - 1)], y1 = a[W(kk)], y2 = a[W(kk + 1)], y3 = a[W(kk + 2)];
        for (size_t i = i0; i < i1; ++i) {
            const float t = static_cast<float>(i - i0) / static_cast<float>(i1 - i0);
            const float t2 = t * t, t3 = t2 * t;
            float v = 0.5f * ((2.0f * y1) + (-y0 + y2) * t + (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) * t2 +
                              (-y0 + 3.0f * y1 - 3.0f * y2 + y3) * t3);
            const RoadSample& s = line.samples[i];
            const float lim = std::max(0.0f, s.width * 0.5f - margin);
            v = Clamp(v, -lim, lim);
            const float planLen = std::max(0.5f, std::sqrt(s.right.x * s.right.x + s.right.z * s.right.z));
            result[i] = v / planLen;
        }
    }
    return result;
}

std::vector<bool> FollowerBrakeFlags(const RoadLine& line, const std::vector<float>& markerOffsets,
                                     const std::vector<float>& markerS, const FollowerModel& m,
                                     const std::vector<float>& lateralAt) {
    const size_t n = line.size();
    const size_t count = markerS.size();
    std::vector<bool> flags(count, false);
    if (n < 8 || count < 2 || markerOffsets.size() != n) return flags;

    // What the road ahead allows: corner speeds on the markers' line, braked back from each corner.
    std::vector<Vector3> pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = line.samples[i].position + line.samples[i].right * markerOffsets[i];
    const std::vector<float> k = PlanCurvature(pts, 2);
    std::vector<float> allowed(n);
    for (size_t i = 0; i < n; ++i) {
        const float ak = std::fabs(k[i]);
        // A road banked into the corner carries part of the turn (positive bank serves right turns).
        const float into = k[i] >= 0.0f ? line.samples[i].bank : -line.samples[i].bank;
        const float grip = lateralAt.size() == n ? lateralAt[i] : m.lateral;
        const float lateral = grip + kGravity * std::sin(std::max(0.0f, into) * kDeg2Rad);
        allowed[i] = ak > 1e-6f ? std::min(m.topSpeed, std::sqrt(lateral / ak)) : m.topSpeed;
    }
    size_t slowest = 0;
    for (size_t i = 1; i < n; ++i)
        if (allowed[i] < allowed[slowest]) slowest = i;
    const float ds = line.ds;
    // Along-road gravity per sample step (m/s^2, positive downhill): a descent adds speed and
    // lengthens the braking.
    std::vector<float> downhill(n);
    for (size_t i = 0; i < n; ++i) {
        const float rise = line.samples[(i + 1) % n].position.y - line.samples[i].position.y;
        downhill[i] = -kGravity * rise / std::max(ds, 1e-3f);
    }
    for (size_t c = 1; c <= n; ++c) {
        const size_t i = (slowest + n - c) % n;
        const float ahead = allowed[(i + 1) % n];
        const float decel = std::max(1.0f, m.brake - downhill[i]);
        allowed[i] = std::min(allowed[i], std::sqrt(ahead * ahead + 2.0f * decel * ds));
    }

    // One lap driven on paper from a standing start. Flagged, the driver brakes while it is faster
    // than the floor; unflagged, it accelerates. A marker is flagged when the car, accelerating
    // through the stretch to the next marker, would go faster than the road ahead allows there.
    auto accelerate = [&](float v, size_t i) {
        const float a = m.accel * std::max(0.0f, 1.0f - v / m.topSpeed) + downhill[i];
        return std::sqrt(std::max(0.0f, v * v + 2.0f * a * ds));
    };
    auto brake = [&](float v, size_t i) {
        if (v <= m.brakeFloor) return accelerate(v, i);
        const float decel = std::max(1.0f, m.brake - downhill[i]);
        return std::max(m.brakeFloor, std::sqrt(std::max(0.0f, v * v - 2.0f * decel * ds)));
    };
    const float L = line.length;
    float v = 0.0f;
    for (size_t w = 0; w + 1 < count; ++w) {
        const float span = std::fmod(markerS[w + 1] - markerS[w] + L, L);
        const long steps = std::max<long>(1, std::lround(span / ds));
        const long first = static_cast<long>(line.indexAt(markerS[w]));
        float trial = v;
        bool tooFast = false;
        auto at = [&](long j) { return static_cast<size_t>((first + j) % static_cast<long>(n)); };
        for (long j = 1; j <= steps && !tooFast; ++j) {
            trial = accelerate(trial, at(j - 1));
            tooFast = trial > allowed[at(j)] + m.tolerance;
        }
        flags[w] = tooFast;
        if (!tooFast) {
            v = trial;
            continue;
        }
        for (long j = 1; j <= steps; ++j) v = brake(v, at(j - 1));
    }
    return flags;
}

}  // namespace lap::game
