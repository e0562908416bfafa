#pragma once
// Text: a label. `text` is UTF-8; '\n' breaks lines. Sizes are reference px (the canvas scales
// them); the glyphs are rasterised at the real device size, so text is crisp at 1080p and on
// phones. Alignment places the block in the RectTransform's rect; with horizontalOverflow Wrap
// long lines break at spaces to fit the width, with Overflow they run past it. verticalOverflow
// Truncate drops lines that do not fit the height; Overflow keeps them. `bestFit` shrinks the
// font (down to minFontSize) until the text fits.
// Legibility over 3D: outlineWidth > 0 draws an outline stroke (outlineColor) behind the glyphs;
// shadowColor with alpha > 0 draws a copy offset by shadowOffset (reference px, y up).
// Text never takes pointer hits by default (raycastTarget false), so labels on buttons let the
// touch reach the button.
// Main thread only.
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

#include <string>
#include <vector>

namespace lap::ui {

enum class TextAnchor : uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalWrapMode : uint8_t { Wrap, Overflow };
enum class VerticalWrapMode : uint8_t { Truncate, Overflow };

// Every field of a Text that shapes its quads, compared whole before a cached paint is reused
// (see PaintCache.h).
struct TextPaintKey {
    struct Fields {
        int fontSize = 0;
        FontFace face = FontFace::Regular;
        TextAnchor alignment = TextAnchor::UpperLeft;
        float lineSpacing = 0.0f, tracking = 0.0f;
        bool upperCase = false;
        HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
        VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
        bool bestFit = false;
        int minFontSize = 0;
        float outlineWidth = 0.0f;
        Color outlineColor, shadowColor;
        Vector2 shadowOffset;
        Color color, tint;
        bool operator==(const Fields&) const = default;
    };
    std::string text;  // kept apart so comparing allocates nothing
    Fields fields;
};

class Text : public Graphic {
public:
    Text();

    std::string text;
    int fontSize = 38;                 // reference px (em size)
    FontFace face = FontFace::Regular;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;          // multiple of the font's line height
    float tracking = 0.0f;             // extra advance per character, fraction of the em
    bool upperCase = false;            // draw in capitals (ASCII letters)
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool bestFit = false;
    int minFontSize = 10;
    float outlineWidth = 0.0f;         // reference px; 0 = none
    Color outlineColor = Color::Hex(0x05070F, 0.85f);
    Color shadowColor = Color::clear();
    Vector2 shadowOffset{0.0f, -4.0f};

    // Size the text needs at its font size without wrapping (reference px). Uses the
    // current UiSystem's fonts; 0 when no font is loaded.
    float preferredWidth() const;
    float preferredHeight() const;

    void Paint(UiPainter& painter) const override;

    // Laid-out glyph quads of the last Paint, for tests and diagnostics: each quad's screen
    // bounds in device px, y up.
    struct LaidOutGlyph {
        Rect screenBounds;
        char32_t codePoint;
    };
    const std::vector<LaidOutGlyph>& lastLayout() const { return lastLayout_; }

private:
    friend class UiPainter;
    mutable std::vector<LaidOutGlyph> lastLayout_;
    mutable TextPaintKey paintKey_;
};

}  // namespace lap::ui
