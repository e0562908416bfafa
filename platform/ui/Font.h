#pragma once
// Fonts: the game's faces (DejaVu Sans, bundled in data/fonts) rendered with FreeType into one
// glyph atlas, shared by every Text and TextMesh.
//
// Glyphs are rasterised at a pixel size (plain coverage, light hinting) on first use and cached
// by (face, pixel size, outline width, glyph). Text drawn at an animated scale asks for a few
// fixed sizes and scales their quads (see UiPainter), so the set of sizes stays small. The atlas
// is a Coverage8 Image (one byte a texel; drawn as premultiplied white times coverage) with a
// white block for untextured shapes; glyphs sit on rows by height. It starts at 1024x1024 and
// grows to 1024x2048, then 2048x2048, but only once glyphs not drawn for some five seconds (300
// draw lists) have been dropped to make room. When the largest is full, it is repacked into a
// fresh atlas with only the glyphs drawn lately (newest first); a replaced atlas stays alive
// until the next draw list, for quads already built.
// Glyphs add to the atlas in place: Image::changedSince() gives the renderer just the new part.
//
// A missing or unreadable font file is logged once; text then measures as empty and draws
// nothing, and the game keeps running. Main thread only.
#include "platform/core/Image.h"
#include "platform/core/Rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lap::ui {

enum class FontFace : uint8_t {
    Regular,               // body and lists
    Bold,                  // titles, buttons, captions
    CondensedBold,         // HUD clock and position
    CondensedBoldOblique,  // HUD speed, countdown
};
inline constexpr int kFontFaceCount = 4;

// Metrics of one glyph at one pixel size, device px (26.6 already converted), y DOWN from the
// baseline: the bitmap's top-left is (pen.x + left, baseline - top).
struct GlyphInfo {
    bool valid = false;
    int left = 0, top = 0;        // bearing
    int width = 0, height = 0;    // bitmap size (0 for a space)
    float advance = 0.0f;         // pen advance, px
    Rect atlasRect;               // pixel rect in the atlas (when width, height > 0)
};

struct FontMetrics {
    float ascender = 0.0f;   // px above the baseline
    float descender = 0.0f;  // px below the baseline (positive)
    float lineHeight = 0.0f; // baseline to baseline
    float capHeight = 0.0f;  // height of capital letters
};

class FontLibrary {
public:
    // Loads the faces from `fontDir` (files DejaVuSans.ttf, DejaVuSans-Bold.ttf,
    // DejaVuSansCondensed-Bold.ttf, DejaVuSansCondensed-BoldOblique.ttf; a missing condensed
    // face falls back to Bold). Default: the game's data/fonts.
    explicit FontLibrary(std::string fontDir = DefaultFontDir());
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    static std::string DefaultFontDir();

    bool hasFace(FontFace face) const;
    // Metrics at a pixel size (1..1024; clamped).
    FontMetrics Metrics(FontFace face, int pixelSize);
    // Glyph of a code point, rasterised into the atlas on first use. outlinePx > 0 gives the
    // glyph's outline stroke of that width (for outlined text). A missing code point falls back
    // to '?'; nothing found gives valid = false.
    const GlyphInfo& Glyph(FontFace face, int pixelSize, char32_t codePoint, int outlinePx = 0);
    // Kerning between two code points, px (0 when none).
    float Kerning(FontFace face, int pixelSize, char32_t left, char32_t right);
    // Advance width of a UTF-8 line at a pixel size, with kerning and tracking (em fraction).
    float MeasureLine(FontFace face, int pixelSize, std::string_view utf8, float tracking = 0.0f);

    // The atlas (never null, Coverage8). It is replaced when it grows or is repacked.
    const std::shared_ptr<Image>& atlas() const;
    // Pixel rect of the white block (centre texel is fully white).
    Rect whiteRect() const;
    // Starts a draw list: frees atlases that growing or repacking replaced (no list refers to
    // them any more) and begins a new record of the atlas's changed part. The UiSystem calls it
    // at the start of every draw list; "drawn lately" counts these calls.
    void ReleaseRetiredAtlases();
    // Number of times the full atlas was repacked, dropping glyphs (diagnostics; the UiSystem
    // paints a list again when it happened while painting).
    int atlasResets() const;
    // Changes whenever placed glyphs may have moved or the atlas was replaced (repacked, grown);
    // adding glyphs leaves it as it is.
    uint64_t atlasGeneration() const;
    // Drops every cached glyph and clears the atlas (after a big scale change).
    void ClearCache();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes one code point from UTF-8 at `i` and advances `i`; invalid bytes give U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace lap::ui
