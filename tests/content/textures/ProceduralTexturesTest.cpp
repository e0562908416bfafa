// Procedural textures: the same descriptor paints the same pixels and is painted once; designs
// differ from each other; the road atlas puts markings and kerbs where the road mesh maps them.
#include "content/textures/ProceduralTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

using namespace lap;
using namespace lap::content;

namespace {

Color At(const Image& img, float u, float v) {
    const int x = std::min(img.width() - 1, static_cast<int>(u * static_cast<float>(img.width())));
    const int y = std::min(img.height() - 1, static_cast<int>(v * static_cast<float>(img.height())));
    return img.getColor(x, y);
}
float Luma(const Color& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

TEST(ProceduralTextures, SameDescriptorSamePixelsPaintedOnce) {
    ProceduralTextures::ClearCache();
    SkinDesc d;
    d.pattern = SkinPattern::Flames;
    d.seed = 9;
    const ImagePtr a = ProceduralTextures::Body(d);
    const size_t cached = ProceduralTextures::CachedCount();
    const ImagePtr b = ProceduralTextures::Body(d);
    EXPECT_EQ(a, b);  // shared, not repainted
    EXPECT_EQ(ProceduralTextures::CachedCount(), cached);
    ProceduralTextures::ClearCache();
    const ImagePtr c = ProceduralTextures::Body(d);
    EXPECT_NE(a, c);
    EXPECT_EQ(ImageHash(*a), ImageHash(*c));  // painted again, identically
    // Painting from several threads at once (scene preparation on workers) agrees too.
    ProceduralTextures::ClearCache();
    std::vector<ImagePtr> out(4);
    std::vector<std::thread> th;
    for (int i = 0; i < 4; ++i) th.emplace_back([&, i] { out[static_cast<size_t>(i)] = ProceduralTextures::Road({0.3f, 0.3f, 0.3f}, {1, 1, 1}); });
    for (auto& t : th) t.join();
    for (const ImagePtr& img : out) EXPECT_EQ(img, out[0]);
}

TEST(ProceduralTextures, EveryCarGetsThreeDifferentBodiesAndSixDifferentWheels) {
    for (int car = 0; car < 12; ++car) {
        SCOPED_TRACE(car);
        const auto bodies = ProceduralTextures::BodyDesigns(car, {0.8f, 0.1f, 0.1f}, {0.95f, 0.95f, 0.95f});
        std::set<uint64_t> bodyHashes;
        for (const SkinDesc& d : bodies) {
            const ImagePtr img = ProceduralTextures::Body(d, 128);
            ASSERT_EQ(img->width(), 128);
            ASSERT_EQ(img->height(), 128);
            bodyHashes.insert(ImageHash(*img));
        }
        EXPECT_EQ(bodyHashes.size(), 3u);
        EXPECT_EQ(bodies[0].pattern, SkinPattern::Solid);
        std::set<uint64_t> wheelHashes;
        for (const WheelSkinDesc& d : ProceduralTextures::WheelDesigns(car)) {
            const ImagePtr img = ProceduralTextures::Wheel(d);
            ASSERT_EQ(img->width(), 256);
            ASSERT_EQ(img->height(), 128);
            wheelHashes.insert(ImageHash(*img));
        }
        EXPECT_EQ(wheelHashes.size(), 6u);
    }
    // Neighbouring cars do not wear the same second design.
    EXPECT_NE(ProceduralTextures::BodyDesigns(0, {}, {})[1].pattern, ProceduralTextures::BodyDesigns(1, {}, {})[1].pattern);
}

TEST(ProceduralTextures, PatternsLandWhereTheBodyUvsPutThem) {
    const Color base{0.8f, 0.1f, 0.1f}, second{0.1f, 0.2f, 0.9f}, third{0.95f, 0.95f, 0.95f};
    auto paint = [&](SkinPattern p) {
        SkinDesc d;
        d.pattern = p;
        d.base = base;
        d.second = second;
        d.third = third;
        return ProceduralTextures::Body(d);
    };
    auto near = [](const Color& a, const Color& b) {
        return std::fabs(a.r - b.r) < 0.06f && std::fabs(a.g - b.g) < 0.06f && std::fabs(a.b - b.b) < 0.06f;
    };
    // v = 0.5 is the roof line, 0 and 1 the sills; u runs tail to nose.
    const ImagePtr twin = paint(SkinPattern::TwinStripes);
    EXPECT_TRUE(near(At(*twin, 0.5f, 0.45f), second));
    EXPECT_TRUE(near(At(*twin, 0.5f, 0.55f), second));
    EXPECT_TRUE(near(At(*twin, 0.5f, 0.2f), base));
    const ImagePtr two = paint(SkinPattern::TwoTone);
    EXPECT_TRUE(near(At(*two, 0.5f, 0.5f), second));  // the upper body
    EXPECT_TRUE(near(At(*two, 0.5f, 0.05f), base));
    EXPECT_TRUE(near(At(*two, 0.5f, 0.95f), base));
    const ImagePtr side = paint(SkinPattern::SideStripe);
    EXPECT_TRUE(near(At(*side, 0.3f, 0.2f), second));
    EXPECT_TRUE(near(At(*side, 0.3f, 0.8f), second));
    const ImagePtr flames = paint(SkinPattern::Flames);
    int flameNose = 0, flameTail = 0;
    for (int y = 0; y < flames->height(); ++y) {
        if (!near(flames->getColor(flames->width() - 4, y), base)) ++flameNose;
        if (!near(flames->getColor(3, y), base)) ++flameTail;
    }
    EXPECT_GT(flameNose, flames->height() / 4);  // the flames lick back from the nose
    EXPECT_EQ(flameTail, 0);
    // The body is symmetric across the roof line (left and right sides match).
    for (SkinPattern p : {SkinPattern::TwinStripes, SkinPattern::SideStripe, SkinPattern::TwoTone, SkinPattern::Roundel}) {
        const ImagePtr img = paint(p);
        int mismatches = 0;
        for (int y = 0; y < img->height() / 2; ++y)
            for (int x = 0; x < img->width(); x += 7)
                if (!near(img->getColor(x, y), img->getColor(x, img->height() - 1 - y))) ++mismatches;
        EXPECT_LT(mismatches, img->width() / 7) << static_cast<int>(p);
    }
}

TEST(ProceduralTextures, RoadAtlasHasItsLinesAndKerbsWhereTheMeshMapsThem) {
    const Color asphalt{0.3f, 0.3f, 0.32f}, line{0.95f, 0.95f, 0.95f};
    const ImagePtr road = ProceduralTextures::Road(asphalt, line);
    ASSERT_EQ(road->width(), 256);
    // Edge lines just inside the road's u range, asphalt between them, the centre dash on for
    // 3 m and off for 3 m (v = 1 per 12 m).
    EXPECT_GT(Luma(At(*road, 0.02f, 0.1f)), 0.8f);
    EXPECT_GT(Luma(At(*road, 0.73f, 0.1f)), 0.8f);
    EXPECT_LT(Luma(At(*road, 0.2f, 0.1f)), 0.45f);
    EXPECT_GT(Luma(At(*road, 0.375f, 0.1f)), 0.8f);
    EXPECT_LT(Luma(At(*road, 0.375f, 0.35f)), 0.45f);
    // Kerb blocks alternate red and white every 2 m in their u range; asphalt borders it.
    const float ku = (RoadAtlas::kKerbU0 + RoadAtlas::kKerbU1) * 0.5f;
    const Color k0 = At(*road, ku, 1.0f / 12.0f), k1 = At(*road, ku, 3.0f / 12.0f);
    EXPECT_GT(k0.r, k0.g + 0.4f);
    EXPECT_GT(Luma(k1), 0.8f);
    EXPECT_LT(Luma(At(*road, 0.765f, 0.1f)), 0.45f);
    // The atlas tiles along v: the asphalt's first and last rows continue each other, and the
    // kerb has an even number of blocks per tile, so red follows white across the seam.
    int seams = 0;
    for (int x = 10; x < 180; ++x) {
        if (x >= 90 && x < 100) continue;  // the centre dash may start at the seam
        if (std::fabs(Luma(road->getColor(x, 0)) - Luma(road->getColor(x, road->height() - 1))) > 0.15f) ++seams;
    }
    EXPECT_EQ(seams, 0);
    const int kx = static_cast<int>(ku * 256.0f);
    int changes = 0;
    for (int y = 0; y < road->height(); ++y) {
        const bool red0 = road->getColor(kx, y).r > road->getColor(kx, y).g + 0.3f;
        const bool red1 = road->getColor(kx, (y + 1) % road->height()).r > road->getColor(kx, (y + 1) % road->height()).g + 0.3f;
        if (red0 != red1) ++changes;
    }
    EXPECT_EQ(changes, 6);  // six 2 m blocks per 12 m tile
    // Ground detail stays light so vertex colours carry the hue.
    for (const char* surface : {"grass", "sand", "snow", "gravel", "dirt"}) {
        const ImagePtr g = ProceduralTextures::Ground(surface, 3);
        float sum = 0.0f;
        for (int y = 0; y < g->height(); y += 4)
            for (int x = 0; x < g->width(); x += 4) sum += Luma(g->getColor(x, y));
        EXPECT_GT(sum / static_cast<float>((g->height() / 4) * (g->width() / 4)), 0.75f) << surface;
    }
}

}  // namespace
