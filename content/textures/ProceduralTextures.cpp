/*
 * Paints RGBA images pixel by pixel from fixed formulas and hash noise, and keeps the results in
 * one process-wide map guarded by a mutex. A painter turns its inputs into a string key; the cache
 * helper returns the stored image for that key or runs the painting lambda and stores what it
 * made. The key therefore has to hold every input that can change a pixel, or two designs would
 * share one image. The design functions at the end paint nothing: they choose descriptors which a
 * caller then hands to the body and wheel painters.
 */
#include "content/textures/ProceduralTextures.h"

#include "content/textures/ContentNoise.h"
#include "platform/core/Mathf.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <mutex>

namespace lap::content {

// The size goes into the hash before the pixels, so a 2 x 8 and a 4 x 4 image with the same bytes
// still differ. An empty image hashes its dimensions alone. The cast comes first, so the byte
// count is multiplied out in size_t and not in int.
uint64_t ImageHash(const Image& img) {
    uint64_t h = 0xCBF29CE484222325ull;
    const int wh[2] = {img.width(), img.height()};
    h = Fnv1a(wh, sizeof(wh), h);
    if (!img.empty()) h = Fnv1a(img.data(), static_cast<size_t>(img.width()) * img.height() * 4u, h);
    return h;
}

namespace {

std::mutex gCacheMutex;
// The map is built on first use, which C++ makes thread-safe, but the returned reference is not
// protected: hold gCacheMutex for as long as it is used.
std::map<std::string, ImagePtr>& Cache() {
    static std::map<std::string, ImagePtr> cache;
    return cache;
}

// Looks up, paints, then inserts, taking the lock twice. Two threads that miss on the same key
// both paint; the first to insert wins, and the other drops its own image and returns the
// winner's. A key thus maps to one shared object until the cache is cleared.
template <typename F>
ImagePtr Cached(const std::string& key, F&& paint) {
    {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        auto it = Cache().find(key);
        if (it != Cache().end()) return it->second;
    }
    ImagePtr img = paint();  // painted outside the lock; identical for any thread
    std::lock_guard<std::mutex> lock(gCacheMutex);
    // emplace leaves an existing entry alone, and "it" then points at that earlier entry, which is
    // why the result comes from the map and not from img.
    auto [it, inserted] = Cache().emplace(key, img);
    return it->second;
}

// Four decimals are far finer than an 8-bit channel step (about 0.0039), so colours that share a
// key differ by too little to matter in the image.
std::string Key(const Color& c) { return fmt::format("{:.4f},{:.4f},{:.4f},{:.4f}", c.r, c.g, c.b, c.a); }

// Saturate is needed because callers pass factors above 1: 0.95 * 1.1 = 1.045 has to end at 1.
// Alpha is passed through unscaled.
Color Mul(const Color& c, float f) { return {Saturate(c.r * f), Saturate(c.g * f), Saturate(c.b * f), c.a}; }

float Smooth(float e0, float e1, float x) {
    const float t = Clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// 5 x 7 digits for the roundel number.
constexpr uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Bit 4 of a row is the leftmost column and bit 0 the rightmost. Out-of-range coordinates give
// false, so the caller may ask for the blank column between digits or for rows below the glyph.
bool DigitPixel(int digit, int x, int y) {
    if (digit < 0 || digit > 9 || x < 0 || x >= 5 || y < 0 || y >= 7) return false;
    return (kDigits[digit][y] >> (4 - x)) & 1;
}

}  // namespace

ImagePtr ProceduralTextures::Road(const Color& asphalt, const Color& line) {
    // Capturing by reference is fine here because Cached runs the lambda before it returns and
    // does not keep it.
    return Cached("road|" + Key(asphalt) + "|" + Key(line), [&] {
        constexpr int W = 256, H = 256;
        auto img = std::make_shared<Image>(W, H);
        const uint32_t seed = 0x5EEDu;
        const Color kerbRed{0.78f, 0.12f, 0.10f}, kerbWhite{0.93f, 0.93f, 0.90f};
        const int lineL0 = 3, lineL1 = 7;                 // u ~ 0.02
        const int lineR0 = 184, lineR1 = 188;             // u ~ 0.73
        const int dash0 = 94, dash1 = 98;                 // u = 0.375
        // Truncation gives columns 199 to 247 (0.78 * 256 = 199.68, 0.97 * 256 = 248.32), so
        // asphalt remains on both sides of the kerb stripe.
        const int kerb0 = static_cast<int>(RoadAtlas::kKerbU0 * W), kerb1 = static_cast<int>(RoadAtlas::kKerbU1 * W);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Asphalt: fine grain plus soft patches, tileable.
                const float grain = Hash2(x, y, seed) - 0.5f;
                // 256 pixels / 32 = 8 noise cells, equal to the period argument, so opposite edges
                // of the tile meet. Change the divisor and the period together.
                const float patch = TiledNoise(static_cast<float>(x) / 32.0f, static_cast<float>(y) / 32.0f, 8, seed + 1u) - 0.5f;
                // Full brightness within 28.8 columns of x = 48, then a fade to 5% darker at 38.4
                // columns. Columns 20 to 76 are unchanged, while x = 9 and x = 87 already have the
                // full darkening.
                const float wear = 1.0f - 0.05f * Smooth(0.0f, 0.2f, std::fabs(static_cast<float>(x) - 48.0f) / 48.0f - 0.6f);
                Color c = Mul(asphalt, (1.0f + 0.10f * grain + 0.10f * patch) * wear);
                const bool edge = (x >= lineL0 && x < lineL1) || (x >= lineR0 && x < lineR1);
                // Two dashes per tile, rows 0..63 and 128..191. At 12 m per 256 rows, 64 rows are
                // 3 m.
                const bool dash = x >= dash0 && x < dash1 && (y % 128) < 64;
                if (edge || dash) c = Mul(line, 0.95f + 0.08f * grain);
                if (x >= kerb0 && x < kerb1) {
                    // Six bands over the height, so each is 42 or 43 rows: y = 42 gives 252 / 256
                    // = 0 (red), y = 43 gives 258 / 256 = 1 (white). The count must stay even, or
                    // two bands of one colour would meet where the tile repeats.
                    const bool red = (y * 6 / H) % 2 == 0;
                    c = Mul(red ? kerbRed : kerbWhite, 0.96f + 0.06f * grain);
                }
                img->set(x, y, Color{c.r, c.g, c.b, 1.0f});
            }
        }
        return img;
    });
}

ImagePtr ProceduralTextures::Ground(const std::string& surface, uint32_t seed) {
    return Cached(fmt::format("ground|{}|{}", surface, seed), [&] {
        constexpr int N = 128;
        auto img = std::make_shared<Image>(N, N);
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                // The cell sizes 16 and 4 divide 128 into 8 and 32 cells, matching the periods
                // passed, so both layers tile. The seed offsets keep the layers from repeating one
                // another's pattern.
                const float big = TiledNoise(fx / 16.0f, fy / 16.0f, 8, seed) - 0.5f;
                const float mid = TiledNoise(fx / 4.0f, fy / 4.0f, 32, seed + 3u) - 0.5f;
                const float fine = Hash2(x, y, seed + 9u) - 0.5f;
                float v = 0.9f;
                // Each surface is its own mix of the noise layers, and an unknown name falls
                // through to the dirt mix. Sand adds a sine about 16 pixels long (2 pi / 0.39),
                // bent by the coarse noise; gravel hashes x / 2 and y / 2 so its grit comes in 2 x
                // 2 blocks.
                if (surface == "grass") v += 0.10f * big + 0.10f * mid + 0.10f * fine;
                else if (surface == "sand") v += 0.06f * big + 0.04f * std::sin((fx + 6.0f * big) * 0.39f) + 0.05f * fine;
                else if (surface == "snow") v = 0.96f + 0.03f * big + 0.02f * fine;
                else if (surface == "gravel") v += 0.05f * big + 0.22f * (Hash2(x / 2, y / 2, seed + 5u) - 0.5f);
                else v += 0.12f * big + 0.08f * mid + 0.06f * fine;  // dirt
                // The terms can add up past white: grass with all three at +0.5 reaches 0.9 + 0.15
                // = 1.05.
                v = Clamp(v, 0.5f, 1.0f);
                img->set(x, y, Color{v, v, v, 1.0f});
            }
        }
        return img;
    });
}

ImagePtr ProceduralTextures::Banner(const Color& accent) {
    return Cached("banner|" + Key(accent), [&] {
        constexpr int W = 256, H = 64;
        auto img = std::make_shared<Image>(W, H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                Color c = accent;
                // Squares of 8 pixels, two rows of them along the top and the bottom. 256 / 8 = 32
                // is even, so the checker also continues across the left and right edges.
                if (y < 16 || y >= 48) c = ((x / 8 + y / 8) % 2 == 0) ? Color{0.05f, 0.05f, 0.05f} : Color{0.95f, 0.95f, 0.95f};
                else if (y >= 30 && y < 34) c = Color{0.95f, 0.95f, 0.95f};
                img->set(x, y, Color{c.r, c.g, c.b, 1.0f});
            }
        }
        return img;
    });
}

ImagePtr ProceduralTextures::Body(const SkinDesc& d, int size) {
    // Rounds the size up to a power of two within 16..2048: 300 becomes 512, zero or a negative
    // size 16, and 5000 becomes 2048. The key uses s, so requests for 200 and 256 share one image.
    int s = 16;
    while (s < size && s < 2048) s *= 2;  // power of two
    const std::string key = fmt::format("body|{}|{}|{}|{}|{}|{}|{}", static_cast<int>(d.pattern), Key(d.base), Key(d.second),
                                        Key(d.third), d.number, d.seed, s);
    return Cached(key, [&] {
        auto img = std::make_shared<Image>(s, s);
        const float inv = 1.0f / static_cast<float>(s);
        const int num = std::clamp(d.number, 0, 99);
        for (int y = 0; y < s; ++y) {
            // Sampling at pixel centres makes v symmetric about 0.5, so both sides of the car get
            // matching stripes.
            const float v = (static_cast<float>(y) + 0.5f) * inv;
            const float vs = std::fabs(v - 0.5f);  // 0 on the roof line, 0.5 at the sills
            for (int x = 0; x < s; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) * inv;
                const float fleck = (Hash2(x, y, d.seed) - 0.5f) * 0.03f;
                Color c = d.base;
                switch (d.pattern) {
                    case SkinPattern::Solid: break;
                    case SkinPattern::TwinStripes:
                        // Because vs is a distance from the roof line, one test paints both
                        // stripes. At s = 256, row 140 has v = 0.549 and vs = 0.049, which falls
                        // in the second colour; the thin bands on either side of it take the
                        // third.
                        if (vs > 0.025f && vs < 0.07f) c = d.second;
                        else if ((vs > 0.02f && vs <= 0.025f) || (vs >= 0.07f && vs < 0.075f)) c = d.third;
                        break;
                    case SkinPattern::SideStripe:
                        if (vs > 0.27f && vs < 0.33f) c = d.second;
                        else if (vs >= 0.33f && vs < 0.345f) c = d.third;
                        break;
                    case SkinPattern::TwoTone:
                        if (vs < 0.2f) c = d.second;
                        else if (vs < 0.215f) c = d.third;
                        break;
                    case SkinPattern::Checker: {
                        const int cell = std::max(1, s / 16);
                        if (((x / cell) + (y / cell)) % 2 == 0) c = d.second;
                        break;
                    }
                    case SkinPattern::Flames: {
                        // Tongues licking back from the nose along the sides.
                        const float n = TiledNoise(v * 24.0f, u * 6.0f, 24, d.seed) - 0.5f;
                        // Only the crossing of 0.5 matters below, and it falls at the middle of
                        // each ramp: the flames cover vs from 0.12 to 0.45.
                        const float side = Smooth(0.08f, 0.16f, vs) * (1.0f - Smooth(0.42f, 0.48f, vs));
                        // Positive inside the flame. Without noise the front is at u = 0.52; the
                        // sine moves it by up to 0.06 and the noise term moves it further.
                        const float reach = (u - 0.52f) + 0.22f * n + 0.06f * std::sin(v * 60.0f);
                        if (side > 0.5f && reach > 0.0f) {
                            // The colour runs from second at the tips to third at 0.4 behind the
                            // front: a reach of 0.2 gives an even mix.
                            const float t = Clamp(reach / 0.4f, 0.0f, 1.0f);
                            c = Color::Lerp(d.second, d.third, t);
                        } else if (side > 0.5f && reach > -0.02f) {
                            c = Color{0.05f, 0.05f, 0.05f};
                        }
                        break;
                    }
                    case SkinPattern::Roundel: {
                        // A white disc with the number on each door.
                        const float px = static_cast<float>(x), py = static_cast<float>(y);
                        for (float cy : {0.25f, 0.75f}) {
                            const float dx = px - 0.5f * s, dy = py - cy * s;
                            const float r = std::sqrt(dx * dx + dy * dy) / static_cast<float>(s);
                            if (r < 0.11f) c = Color{0.96f, 0.96f, 0.94f};
                            else if (r < 0.12f) c = d.second;
                            if (r < 0.11f) {
                                // At s = 256 the scale is 4. Two digits of 6 columns each, less
                                // the trailing gap, are 11 * 4 = 44 pixels wide and 28 high, so
                                // the block starts at (106, 50) on the first disc and fits its
                                // 28-pixel radius.
                                const int scale = std::max(1, s / 64);
                                const int digits = num >= 10 ? 2 : 1;
                                const int totalW = (digits * 6 - 1) * scale;
                                const int ox = static_cast<int>(0.5f * s) - totalW / 2;
                                const int oy = static_cast<int>(cy * s) - 7 * scale / 2;
                                const int gx = (x - ox) / scale, gy = (y - oy) / scale;
                                // Integer division truncates towards zero, so without this test a
                                // pixel just left of ox or above oy would count as cell 0 and
                                // smear the first column or row outwards.
                                if (x >= ox && y >= oy) {
                                    const int which = gx / 6, col = gx % 6;
                                    const int digit = digits == 2 ? (which == 0 ? num / 10 : num % 10) : num;
                                    if (which < digits && DigitPixel(digit, col, gy)) c = d.third;
                                }
                            }
                        }
                        break;
                    }
                }
                c = Mul(c, 1.0f + fleck);
                img->set(x, y, Color{c.r, c.g, c.b, 1.0f});
            }
        }
        return img;
    });
}

ImagePtr ProceduralTextures::Wheel(const WheelSkinDesc& d) {
    // Clamped before the key is built, so 48 and 60 blocks share an image. It also keeps the tread
    // period between 5 and 32 pixels, so it is safe as a divisor.
    const int blocks = std::clamp(d.treadBlocks, 8, 48);
    const std::string key = fmt::format("wheel|{}|{}|{}|{}|{}", static_cast<int>(d.sidewall), Key(d.stripe),
                                        static_cast<int>(d.finish), Key(d.rim), blocks);
    return Cached(key, [&] {
        constexpr int W = 256, H = 128;
        auto img = std::make_shared<Image>(W, H);
        const Color rubber{0.07f, 0.07f, 0.075f}, groove{0.03f, 0.03f, 0.03f};
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const float grain = Hash2(x, y, 77u) - 0.5f;
                Color c = rubber;
                if (y < 32) {
                    // Tread: blocks round the tyre, a centre groove, staggered shoulders.
                    const int period = W / blocks;
                    // Rows from 16 down are shifted by half a period, which staggers the two
                    // shoulders. With 32 blocks the period is 8 and the shift 4.
                    const int ph = (x + (y < 16 ? 0 : period / 2)) % period;
                    if (ph < std::max(1, period / 5) || (y >= 14 && y < 18)) c = groove;
                } else if (y < 64) {
                    const int r = y - 32;  // 0 at the shoulder, 31 at the bead
                    switch (d.sidewall) {
                        case SidewallStyle::Black: break;
                        case SidewallStyle::WhiteWall:
                            if (r >= 10 && r < 22) c = d.stripe;
                            break;
                        case SidewallStyle::Stripe:
                            if (r >= 8 && r < 11) c = d.stripe;
                            break;
                        case SidewallStyle::Lettered:
                            // Imitates lettering: units of 6 columns, five used and two blank,
                            // make words 30 pixels wide with gaps of 12. The hash on 2 x 2 cells
                            // then knocks holes in them.
                            if (r >= 5 && r < 13 && ((x / 6) % 7) < 5 && Hash2(x / 2, r / 2, 5u) > 0.35f) c = d.stripe;
                            break;
                    }
                    if (r > 28) c = Mul(c, 0.7f);  // bead shadow
                } else {
                    const float t = static_cast<float>(y - 64) / 63.0f;  // 0 rim lip, 1 hub
                    switch (d.finish) {
                        case RimFinish::Paint: c = Mul(d.rim, 0.85f + 0.15f * (1.0f - t)); break;
                        case RimFinish::Chrome: {
                            // The sine's argument runs from 0.8 to 9.8 and crosses zero at about t
                            // = 0.26, 0.61 and 0.96, giving three dark rings.
                            const float band = 0.55f + 0.45f * std::fabs(std::sin(t * 9.0f + 0.8f));
                            // 0.0491 * 256 is close to 4 pi, so the reflection makes two full
                            // cycles round the rim and joins at the seam.
                            const float sky = 0.85f + 0.15f * std::sin(static_cast<float>(x) * 0.0491f);
                            c = Mul(Color::Lerp(d.rim, Color::white(), 0.35f), band * sky);
                            break;
                        }
                        case RimFinish::Brushed: {
                            // 256 / 2 = 128 cells match the period, closing the seam. Each row
                            // moves three cells on, so neighbouring rows do not blend.
                            const float streak = TiledNoise(static_cast<float>(x) / 2.0f, static_cast<float>(y) * 3.0f, 128, 19u) - 0.5f;
                            c = Mul(d.rim, 0.92f + 0.18f * streak);
                            break;
                        }
                        case RimFinish::Dark:
                            c = Color{0.12f, 0.12f, 0.13f};
                            if (y - 64 < 5) c = d.rim;  // coloured lip
                            break;
                    }
                    if (y - 64 < 2) c = Mul(c, 0.6f);  // lip edge
                }
                c = Mul(c, 1.0f + 0.05f * grain);
                img->set(x, y, Color{c.r, c.g, c.b, 1.0f});
            }
        }
        return img;
    });
}

std::array<SkinDesc, 3> ProceduralTextures::BodyDesigns(int carIndex, const Color& base, const Color& second) {
    constexpr SkinPattern kPatterns[6] = {SkinPattern::TwinStripes, SkinPattern::Flames, SkinPattern::TwoTone,
                                          SkinPattern::Roundel,     SkinPattern::SideStripe, SkinPattern::Checker};
    // A negative index is treated as car 0, because % on a negative value would give a negative
    // table index.
    const int k = carIndex < 0 ? 0 : carIndex;
    // Weighted brightness picks a dark trim for light paint and a light one for dark paint. Red
    // (0.8, 0.1, 0.1) gives 0.31, so its trim is near white.
    const float lum = 0.3f * base.r + 0.59f * base.g + 0.11f * base.b;
    const Color contrast = lum > 0.55f ? Color{0.08f, 0.08f, 0.09f} : Color{0.95f, 0.95f, 0.93f};
    std::array<SkinDesc, 3> out{};
    out[0].pattern = SkinPattern::Solid;
    out[0].base = base;
    out[0].seed = static_cast<uint32_t>(k) * 31u + 1u;
    for (int i = 1; i <= 2; ++i) {
        SkinDesc& s = out[static_cast<size_t>(i)];
        // The two patterns lie three apart in a table of six, so they always differ. Car 4 gets
        // SideStripe and, from (4 + 3) % 6 = 1, Flames. Car k + 3 has the same pair in reverse
        // order.
        s.pattern = kPatterns[(k + (i == 1 ? 0 : 3)) % 6];
        s.base = base;
        s.second = second;
        s.third = contrast;
        s.number = (k * 7 + 3) % 100;
        // Seeds step by 31 per car and by 1 per design, so those of neighbouring cars do not
        // overlap.
        s.seed = static_cast<uint32_t>(k) * 31u + static_cast<uint32_t>(i) + 1u;
        if (s.pattern == SkinPattern::Flames) {
            s.second = Color{0.95f, 0.35f, 0.05f};
            s.third = Color{1.0f, 0.85f, 0.15f};
        }
    }
    return out;
}

std::array<WheelSkinDesc, 6> ProceduralTextures::WheelDesigns(int carIndex) {
    const int k = carIndex < 0 ? 0 : carIndex;
    const Color accents[4] = {{0.85f, 0.12f, 0.10f}, {0.10f, 0.45f, 0.90f}, {0.95f, 0.75f, 0.10f}, {0.10f, 0.70f, 0.35f}};
    // Only designs 2 and 4 use the accent. The other four are the same for every car, so their
    // images are shared through the cache, and cars four apart share all six.
    const Color accent = accents[k % 4];
    std::array<WheelSkinDesc, 6> out{};
    out[0] = {SidewallStyle::Black, {0.9f, 0.9f, 0.9f}, RimFinish::Chrome, {0.75f, 0.76f, 0.78f}, 24};
    out[1] = {SidewallStyle::WhiteWall, {0.92f, 0.92f, 0.90f}, RimFinish::Chrome, {0.80f, 0.80f, 0.82f}, 20};
    out[2] = {SidewallStyle::Stripe, accent, RimFinish::Paint, {0.10f, 0.10f, 0.11f}, 28};
    out[3] = {SidewallStyle::Lettered, {0.85f, 0.85f, 0.80f}, RimFinish::Brushed, {0.70f, 0.70f, 0.72f}, 32};
    out[4] = {SidewallStyle::Black, accent, RimFinish::Dark, accent, 36};
    out[5] = {SidewallStyle::Stripe, {0.95f, 0.95f, 0.95f}, RimFinish::Paint, {0.85f, 0.68f, 0.25f}, 24};
    return out;
}

size_t ProceduralTextures::CachedCount() {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    return Cache().size();
}

// Drops only the map's references: images still held by callers stay alive, and the next request
// paints a new object.
void ProceduralTextures::ClearCache() {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    Cache().clear();
}

}  // namespace lap::content
