#include "platform/core/Log.h"
#include "platform/ui/Font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace lap;
using namespace lap::ui;

TEST(Utf8, DecodesAndReplacesBadBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    const Case cases[] = {
        {"ascii", "Go !", U"Go !"},
        {"two bytes", "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"three bytes", "\xE2\x96\xB2-0.42", U"\u25B2-0.42"},
        {"four bytes", "\xF0\x9F\x8F\x81", U"\U0001F3C1"},
        {"stray continuation", "a\x80" "b", U"a\uFFFDb"},
        {"cut short at the end", "a\xE2\x96", U"a\uFFFD\uFFFD"},
        {"broken sequence", "\xE2x", U"\uFFFDx"},
        {"surrogate is invalid", "\xED\xA0\x80", U"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u32string got;
        for (size_t i = 0; i < c.bytes.size();) got.push_back(DecodeUtf8(c.bytes, i));
        EXPECT_EQ(got, c.expected);
    }
}

TEST(FontLibrary, MetricsKerningAndTabularDigits) {
    FontLibrary fonts;
    ASSERT_TRUE(fonts.hasFace(FontFace::Regular));
    ASSERT_TRUE(fonts.hasFace(FontFace::Bold));
    ASSERT_TRUE(fonts.hasFace(FontFace::CondensedBold));
    const FontMetrics m = fonts.Metrics(FontFace::Regular, 40);
    EXPECT_GT(m.ascender, 30.0f);
    EXPECT_GT(m.descender, 5.0f);
    EXPECT_GT(m.lineHeight, m.ascender);
    EXPECT_NEAR(m.capHeight, 40 * 0.73f, 2.0f);
    // "AV" pulls together; "HH" does not.
    EXPECT_LT(fonts.Kerning(FontFace::Regular, 40, U'A', U'V'), 0.0f);
    EXPECT_EQ(fonts.Kerning(FontFace::Regular, 40, U'H', U'H'), 0.0f);
    EXPECT_LT(fonts.MeasureLine(FontFace::Regular, 40, "AV"), fonts.Glyph(FontFace::Regular, 40, U'A').advance +
                                                                  fonts.Glyph(FontFace::Regular, 40, U'V').advance);
    // The clock does not jitter: every digit has the same advance, in every face.
    for (FontFace f : {FontFace::Regular, FontFace::Bold, FontFace::CondensedBold, FontFace::CondensedBoldOblique}) {
        const float w0 = fonts.MeasureLine(f, 64, "00:00.00");
        EXPECT_FLOAT_EQ(fonts.MeasureLine(f, 64, "59:11.47"), w0);
    }
    // Tracking adds per gap, not per character.
    EXPECT_NEAR(fonts.MeasureLine(FontFace::Bold, 40, "ABC", 0.1f) - fonts.MeasureLine(FontFace::Bold, 40, "ABC"), 2 * 4.0f, 1e-3f);
    // Unknown code points fall back to '?'.
    const GlyphInfo& odd = fonts.Glyph(FontFace::Regular, 40, U'\U0010FFFD');
    EXPECT_TRUE(odd.valid);
    EXPECT_FLOAT_EQ(odd.advance, fonts.Glyph(FontFace::Regular, 40, U'?').advance);
}

TEST(FontLibrary, GlyphsLandInTheAtlasAndOutlinesAreWider) {
    FontLibrary fonts;
    const uint64_t id0 = fonts.atlas()->id();
    const GlyphInfo g = fonts.Glyph(FontFace::Bold, 48, U'O');
    ASSERT_TRUE(g.valid);
    EXPECT_NE(fonts.atlas()->id(), id0);  // changed pixels: the renderer re-uploads
    // Coverage is in the atlas where the glyph says, one byte a texel.
    const lap::Image& a = *fonts.atlas();
    ASSERT_EQ(a.format(), PixelFormat::Coverage8);
    int inked = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (a.coverageAt(static_cast<int>(g.atlasRect.x) + x, static_cast<int>(g.atlasRect.y) + y) > 128) ++inked;
    EXPECT_GT(inked, g.width * g.height / 5);
    const GlyphInfo o = fonts.Glyph(FontFace::Bold, 48, U'O', 3);
    ASSERT_TRUE(o.valid);
    EXPECT_NEAR(o.width, g.width + 6, 2);
    EXPECT_NEAR(o.left, g.left - 3, 1);
    // The white block is white.
    const Rect w = fonts.whiteRect();
    EXPECT_EQ(a.coverageAt(static_cast<int>(w.x + 1), static_cast<int>(w.y + 1)), 255);
    // A second request is the cached glyph: the atlas does not change.
    const uint64_t id1 = fonts.atlas()->id();
    fonts.Glyph(FontFace::Bold, 48, U'O');
    EXPECT_EQ(fonts.atlas()->id(), id1);
    // A renderer that uploaded the last list's atlas needs only the next list's new glyph box.
    fonts.ReleaseRetiredAtlases();
    const GlyphInfo q = fonts.Glyph(FontFace::Bold, 48, U'Q');
    ASSERT_TRUE(q.valid);
    const PixelRect changed = fonts.atlas()->changedSince(id1);
    EXPECT_EQ(changed, (PixelRect{static_cast<int>(q.atlasRect.x), static_cast<int>(q.atlasRect.y), q.width, q.height}));
}

TEST(FontLibrary, TheAtlasIsBoundedAndEvictsGlyphsNotDrawnLately) {
    FontLibrary fonts;
    EXPECT_EQ(fonts.atlas()->width(), 1024);
    LogCapture logs;
    // Huge glyphs, one draw list each: a few fill 1024, then 2048; past that the glyphs of the
    // oldest lists make room, and the atlas never grows further.
    int valid = 0;
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        fonts.ReleaseRetiredAtlases();  // a new draw list
        const GlyphInfo& g = fonts.Glyph(FontFace::Bold, 1000, c);
        if (g.valid) ++valid;
        // Every glyph handed out lies inside the current atlas.
        EXPECT_LE(g.atlasRect.xMax(), static_cast<float>(fonts.atlas()->width()));
        EXPECT_LE(g.atlasRect.yMax(), static_cast<float>(fonts.atlas()->height()));
        EXPECT_LE(fonts.atlas()->width(), 2048);
    }
    EXPECT_EQ(valid, 26);
    EXPECT_EQ(fonts.atlas()->width(), 2048);
    EXPECT_GE(fonts.atlasResets(), 1);
    EXPECT_EQ(logs.count("glyph atlas full"), 1);
    // After a repack the white block is back.
    const Rect w = fonts.whiteRect();
    EXPECT_EQ(fonts.atlas()->coverageAt(static_cast<int>(w.x + 1), static_cast<int>(w.y + 1)), 255);
}

TEST(FontLibrary, ARepackKeepsTheGlyphsOfTheCurrentListWithTheirPixels) {
    FontLibrary fonts;
    // An old list's glyphs, then this list's small glyph, then huge ones until the atlas repacks.
    fonts.ReleaseRetiredAtlases();
    for (char32_t c = U'A'; c <= U'F'; ++c) fonts.Glyph(FontFace::Bold, 600, c);
    for (int i = 0; i < 80; ++i) fonts.ReleaseRetiredAtlases();
    const GlyphInfo small = fonts.Glyph(FontFace::Regular, 40, U'g');
    ASSERT_TRUE(small.valid);
    const std::shared_ptr<Image> before = fonts.atlas();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            pixels.push_back(before->coverageAt(static_cast<int>(small.atlasRect.x) + x, static_cast<int>(small.atlasRect.y) + y));
    const int resets = fonts.atlasResets();
    for (char32_t c = U'G'; c <= U'Z' && fonts.atlasResets() == resets; ++c) fonts.Glyph(FontFace::Bold, 600, c);
    ASSERT_GT(fonts.atlasResets(), resets);
    ASSERT_NE(fonts.atlas(), before);  // a fresh atlas: quads built before still read the old one
    // The small glyph moved with its pixels; the old list's big glyphs were dropped.
    const GlyphInfo& moved = fonts.Glyph(FontFace::Regular, 40, U'g');
    ASSERT_TRUE(moved.valid);
    size_t i = 0;
    for (int y = 0; y < moved.height; ++y)
        for (int x = 0; x < moved.width; ++x, ++i)
            ASSERT_EQ(fonts.atlas()->coverageAt(static_cast<int>(moved.atlasRect.x) + x, static_cast<int>(moved.atlasRect.y) + y),
                      pixels[i]);
    const uint64_t id = fonts.atlas()->id();
    fonts.Glyph(FontFace::Bold, 600, U'A');  // dropped: rasterised again
    EXPECT_NE(fonts.atlas()->id(), id);
}

TEST(FontLibrary, AReplacedAtlasLivesUntilTheNextDrawListStarts) {
    // Text painted before the atlas grew points at the old atlas; the renderer reads it later in
    // the same frame, so the old pixels must still exist then.
    FontLibrary fonts;
    std::weak_ptr<Image> first = fonts.atlas();
    for (char32_t c = U'A'; c <= U'Z' && fonts.atlas() == first.lock(); ++c) fonts.Glyph(FontFace::Bold, 1000, c);
    ASSERT_NE(fonts.atlas(), first.lock());  // it grew
    EXPECT_FALSE(first.expired());
    fonts.ReleaseRetiredAtlases();
    EXPECT_TRUE(first.expired());
}

// A race's text: the countdown pops each of "3", "2" and "1" through four fixed sizes and "Go !"
// through two, filled and outlined, between the HUD's small glyphs. Rows shared by both are as tall as the
// digits, so the small glyphs must get rows of their own or the atlas doubles for nothing.
TEST(FontLibrary, BigAndSmallGlyphsPackWithoutOverlapOrWastedRows) {
    FontLibrary fonts;
    struct Burst {
        std::vector<int> sizes;
        int outline;
        const char32_t* text;
    };
    const std::vector<int> pop = {314, 264, 222, 187};
    const std::vector<int> hud = {43, 27, 20, 25, 48, 80};
    const Burst bursts[] = {
        {hud, 0, U"POSITION1/2LAP0:."},  {hud, 2, U"POSITION1/2LAP0:."},  // the HUD before the start
        {pop, 0, U"3H"}, {pop, 3, U"3"}, {pop, 0, U"2"}, {pop, 3, U"2"},  // the countdown
        {pop, 0, U"1"},  {pop, 3, U"1"}, {{314, 264}, 0, U"Go!"}, {{314, 264}, 3, U"Go!"},
        {hud, 0, U"0123456789BESTWRONGAY$-"}, {hud, 2, U"0123456789BESTWRONGAY$-"},  // the race
        {{31, 29, 24, 17, 12}, 0, U"0123456789:.$/RESULTPLAYERCOMNUGH"},  // the results
    };
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const Burst& b : bursts)
        for (int px : b.sizes) {
            fonts.ReleaseRetiredAtlases();
            for (const char32_t* c = b.text; *c != 0; ++c) {
                const GlyphInfo& g = fonts.Glyph(FontFace::Bold, px, *c, b.outline);
                ASSERT_TRUE(g.valid);
                if (g.width == 0 || g.height == 0) continue;
                const Box box{static_cast<int>(g.atlasRect.x), static_cast<int>(g.atlasRect.y),
                              static_cast<int>(g.atlasRect.xMax()), static_cast<int>(g.atlasRect.yMax())};
                bool seen = false;
                for (const Box& o : boxes) seen = seen || (o.x0 == box.x0 && o.y0 == box.y0);
                if (!seen) boxes.push_back(box);
            }
        }
    EXPECT_EQ(fonts.atlasResets(), 0);
    // The digits alone need more than the first 1024x1024; everything fits in the second size.
    EXPECT_EQ(fonts.atlas()->width(), 1024);
    EXPECT_EQ(fonts.atlas()->height(), 2048);
    // No two glyphs touch: a texel of padding at least between them (bilinear reads stay clean).
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            const bool apart = a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
            EXPECT_TRUE(apart) << "glyph boxes " << i << " and " << j << " overlap or touch";
        }
}

// The countdown's digits are drawn for a few seconds only: once they have gone unused for a
// while, the race's new glyphs take their room instead of doubling the atlas.
TEST(FontLibrary, GlyphsLongOutOfUseMakeRoomBeforeTheAtlasGrows) {
    FontLibrary fonts;
    fonts.ReleaseRetiredAtlases();
    for (char32_t c = U'0'; c <= U'9'; ++c) fonts.Glyph(FontFace::Bold, 400, c, 3);  // most of 1024x1024
    const int height = fonts.atlas()->height();
    const GlyphInfo kept = fonts.Glyph(FontFace::Regular, 30, U'k');
    ASSERT_TRUE(kept.valid);
    for (int list = 0; list < 400; ++list) {  // the race: only the small glyph is drawn
        fonts.ReleaseRetiredAtlases();
        fonts.Glyph(FontFace::Regular, 30, U'k');
    }
    for (char32_t c = U'0'; c <= U'9'; ++c) ASSERT_TRUE(fonts.Glyph(FontFace::Bold, 400, c, 2).valid);  // as much again
    EXPECT_EQ(fonts.atlas()->height(), height);
    EXPECT_EQ(fonts.atlas()->width(), 1024);
    EXPECT_GE(fonts.atlasResets(), 1);
    EXPECT_TRUE(fonts.Glyph(FontFace::Regular, 30, U'k').valid);
}
