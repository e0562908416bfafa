/*
 * Reduces sample buffers to numbers a test can compare: level, pitch, brightness and how well a
 * loop joins up. The functions keep no state and treat a span as one stream of samples, so
 * interleaved sound has to pass through channel or monoOf before its pitch, seam or spectrum means
 * anything. Pitch has two routes: autocorrPitch searches lags in the time domain, while
 * peakFrequency reads the strongest bin of spectrum, which spectralCentroid uses too.
 */
#pragma once
// Measurements for sound tests: what an ear would notice, as numbers.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace lap::test {

// The division drops an incomplete last frame: 7 samples at 2 channels give 3 values. c must lie
// in 0..channels-1, as it is not checked.
inline std::vector<float> channel(std::span<const float> x, int channels, int c) {
    std::vector<float> out(x.size() / static_cast<size_t>(channels));
    for (size_t i = 0; i < out.size(); ++i) out[i] = x[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
    return out;
}

inline std::vector<float> monoOf(std::span<const float> x, int channels) {
    std::vector<float> out(x.size() / static_cast<size_t>(channels), 0.0f);
    for (size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < channels; ++c) out[i] += x[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] / static_cast<float>(channels);
    return out;
}

inline float rms(std::span<const float> x) {
    if (x.empty()) return 0.0f;
    double s = 0;
    for (float v : x) s += double(v) * v;
    return float(std::sqrt(s / double(x.size())));
}
inline float peak(std::span<const float> x) {
    float p = 0;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}
inline float mean(std::span<const float> x) {
    double s = 0;
    for (float v : x) s += v;
    return x.empty() ? 0.0f : float(s / double(x.size()));
}
// The floor of 1e-9 turns silence into -180 dB instead of minus infinity, so differences between
// levels stay finite.
inline float dbfs(float linear) { return 20.0f * std::log10(std::max(linear, 1e-9f)); }

// A loop clicks at its seam when the jump from the last sample to the first is larger than
// (nearly) every step inside the loop. Returns |x[N-1] - x[0]| / the 99th-percentile step.
inline float seamRatio(std::span<const float> mono) {
    if (mono.size() < 4) return 0.0f;
    std::vector<float> steps(mono.size() - 1);
    for (size_t i = 1; i < mono.size(); ++i) steps[i - 1] = std::fabs(mono[i] - mono[i - 1]);
    // Only the element of that rank has to be in place, so a full sort is not needed. At least
    // three steps exist here, which keeps the index in range: 3 * 99 / 100 is 2, the largest step.
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
    const float p99 = std::max(steps[steps.size() * 99 / 100], 1e-9f);
    return std::fabs(mono.back() - mono.front()) / p99;
}

// Rising zero crossings per second.
inline float zeroCrossingRate(std::span<const float> x, int rate) {
    if (x.size() < 2) return 0.0f;
    int n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) ++n;
    return float(n) * float(rate) / float(x.size());
}

// The lag in [minHz, maxHz] of the strongest normalised autocorrelation, as a frequency.
// When `nearHz` > 0 the search is limited to +-25 % around it (an uneven engine can lock
// onto a sub-harmonic otherwise).
inline float autocorrPitch(std::span<const float> x, int rate, float minHz, float maxHz, float nearHz = 0.0f) {
    if (nearHz > 0.0f) {
        minHz = std::max(minHz, nearHz * 0.75f);
        maxHz = std::min(maxHz, nearHz * 1.25f);
    }
    // High frequencies are short lags, so maxHz sets the lower bound. At 48000 Hz, 20..400 Hz
    // becomes lags 120..2400.
    const int lo = std::max(1, int(float(rate) / maxHz)), hi = int(float(rate) / minHz);
    // The buffer must be longer than twice the longest lag, or the result is 0. Each lag is then
    // compared over the same n products, so the scores can be ranked against each other.
    if (size_t(hi) * 2 >= x.size()) return 0.0f;
    double best = -1e30;
    int bestLag = lo;
    const size_t n = x.size() - size_t(hi);
    for (int lag = lo; lag <= hi; ++lag) {
        double s = 0, e0 = 0, e1 = 0;
        for (size_t i = 0; i < n; ++i) {
            s += double(x[i]) * x[i + size_t(lag)];
            e0 += double(x[i]) * x[i];
            e1 += double(x[i + size_t(lag)]) * x[i + size_t(lag)];
        }
        // Dividing by the energy of both stretches keeps a swell in level from favouring one lag.
        // The floor gives silence a score of 0 at each lag, and the strict comparison below then
        // keeps the shortest.
        const double r = s / std::sqrt(std::max(e0 * e1, 1e-30));
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    return float(rate) / float(bestLag);
}

// Magnitude spectrum of the first power-of-two block (Hann window), bins 0..N/2.
inline std::vector<float> spectrum(std::span<const float> x, size_t n) {
    // Rounds down to a power of two, which the transform needs: 10000 samples with n = 16384 use
    // the first 8192.
    size_t N = 1;
    while (N * 2 <= std::min(n, x.size())) N *= 2;
    std::vector<std::complex<double>> a(N);
    for (size_t i = 0; i < N; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(N - 1));
        a[i] = x[i] * w;
    }
    // Puts the input in bit-reversed order for the in-place passes below. j counts with its bits
    // mirrored, so for N = 8 index 1 trades places with 4 and 3 with 6; i < j makes each swap
    // happen once.
    for (size_t i = 1, j = 0; i < N; ++i) {
        size_t bit = N >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins pairs of half-length transforms into one of length len. Nothing is scaled
    // afterwards: a sine of amplitude A on a bin centre reads about A * N / 4, so magnitudes from
    // different block sizes are not comparable.
    for (size_t len = 2; len <= N; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < N; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<float> mag(N / 2 + 1);
    for (size_t i = 0; i < mag.size(); ++i) mag[i] = float(std::abs(a[i]));
    return mag;
}

// Frequency of the largest spectral peak (parabolic interpolation between bins).
inline float peakFrequency(std::span<const float> x, int rate, size_t n = 16384) {
    const auto mag = spectrum(x, n);
    const size_t N = (mag.size() - 1) * 2;
    size_t k = 1;
    for (size_t i = 1; i + 1 < mag.size(); ++i)
        if (mag[i] > mag[k]) k = i;
    double d = 0;
    if (k > 0 && k + 1 < mag.size()) {
        const double a = mag[k - 1], b = mag[k], c = mag[k + 1];
        const double den = a - 2 * b + c;
        // The offset leans toward the larger neighbour: magnitudes 1, 3, 2 give den = -3 and d =
        // 0.17 of a bin upward. A flat top keeps d at 0.
        if (std::fabs(den) > 1e-12) d = 0.5 * (a - c) / den;
    }
    return float((double(k) + d) * rate / double(N));
}

// Average frequency weighted by magnitude, so a brighter sound gives a higher value. Bin 0 is left
// out, and silence returns 0.
inline float spectralCentroid(std::span<const float> x, int rate, size_t n = 32768) {
    const auto mag = spectrum(x, n);
    const size_t N = (mag.size() - 1) * 2;
    double num = 0, den = 0;
    for (size_t i = 1; i < mag.size(); ++i) {
        num += double(mag[i]) * double(i) * rate / double(N);
        den += mag[i];
    }
    return den > 0 ? float(num / den) : 0.0f;
}

// RMS of consecutive windows.
inline std::vector<float> windowRms(std::span<const float> x, size_t window) {
    std::vector<float> out;
    // A last partial window is dropped: 1000 samples with a window of 300 give 3 values. window
    // must be above zero, because i advances by it.
    for (size_t i = 0; i + window <= x.size(); i += window) out.push_back(rms(x.subspan(i, window)));
    return out;
}

}  // namespace lap::test
