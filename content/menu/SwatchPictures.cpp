#include "content/menu/SwatchPictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace lap::content::menu {

namespace {

constexpr int kSize = 128;
constexpr float kRimRadius = 0.64f;  // share of the wheel's radius that is rim

Color sample(const Image& img, float u, float v) {
    const int x = std::clamp(static_cast<int>(u * static_cast<float>(img.width())), 0, img.width() - 1);
    const int y = std::clamp(static_cast<int>(v * static_cast<float>(img.height())), 0, img.height() - 1);
    return img.getColor(x, y);
}

ImagePtr wheelPicture(const Image& tex) {
    auto out = std::make_shared<Image>(kSize, kSize);
    const float half = 0.5f * kSize;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 1.0f) continue;
            const float a = std::atan2(dy, dx) / (2.0f * std::numbers::pi_v<float>) + 0.5f;  // 0..1
            Color c;
            if (r >= kRimRadius) {
                // The tyre: its rows from the rim out to the tread.
                c = sample(tex, a, 0.5f * (r - kRimRadius) / (1.0f - kRimRadius));
            } else {
                c = sample(tex, a, 0.5f + 0.5f * r / kRimRadius);
                // Five spoke openings between the hub and the rim's lip.
                const float phase = std::fmod(a * 5.0f, 1.0f);
                const bool opening = r > 0.2f && r < kRimRadius - 0.08f && phase > 0.22f && phase < 0.78f;
                if (opening) c = {c.r * 0.18f, c.g * 0.18f, c.b * 0.2f, 1.0f};
                if (r < 0.1f) c = {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1.0f};  // hub cap
            }
            // A soft edge (one pixel) and a lip between tyre and rim.
            const float edge = std::clamp((1.0f - r) * half, 0.0f, 1.0f);
            const float lip = std::abs(r - kRimRadius) * half < 1.0f ? 0.55f : 1.0f;
            out->set(x, y, Color{c.r * lip, c.g * lip, c.b * lip, edge});
        }
    return out;
}

}  // namespace

ImagePtr SwatchPicture(const ImagePtr& texture, bool wheel) {
    if (!texture || texture->empty() || !wheel) return texture;
    // Keyed by the picture's identity, which changes whenever its pixels do.
    static std::map<uint64_t, ImagePtr> cache;
    ImagePtr& slot = cache[texture->id()];
    if (!slot) slot = wheelPicture(*texture);
    return slot;
}

}  // namespace lap::content::menu
