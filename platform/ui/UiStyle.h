#pragma once
// The game's UI design tokens: palette, type sizes, radii and spacing in reference px, so menus,
// the HUD and touch controls share one look. Contrast figures are against `surface`.
// Constants: any thread.
#include "platform/core/Color.h"
#include "platform/ui/Font.h"

namespace lap::ui::style {

// Palette.
inline constexpr Color bg = Color::Hex(0x0B1020);        // screen gradient start
inline constexpr Color bgEnd = Color::Hex(0x141B34);     // screen gradient end
inline constexpr Color surface = Color::Hex(0x161E38);   // panels
inline constexpr Color surface2 = Color::Hex(0x212B4D);  // cards, secondary buttons
inline constexpr Color text = Color::Hex(0xF4F6FC);      // primary text (15.2:1)
inline constexpr Color text2 = Color::Hex(0xA7B1CF);     // labels, captions (7.7:1)
inline constexpr Color text3 = Color::Hex(0x7D88A8);     // disabled (4.7:1)
inline constexpr Color accent = Color::Hex(0xFF6A1F);    // primary buttons, filled bars
inline constexpr Color onAccent = Color::Hex(0x1A0B02);  // ink on accent
inline constexpr Color gold = Color::Hex(0xFFC53D);      // stars, money, rank 1
inline constexpr Color info = Color::Hex(0x35C2FF);      // focus, selection
inline constexpr Color danger = Color::Hex(0xFF4D61);    // wrong way, errors
inline constexpr Color success = Color::Hex(0x3DDC97);   // purchased, unlocked
inline constexpr Color stroke = Color(1.0f, 1.0f, 1.0f, 0.12f);  // secondary button outline
inline constexpr Color textOutline = Color::Hex(0x05070F, 0.85f);
inline constexpr Color scrim = Color::Hex(0x0B1020, 0.6f);

// Type (size in reference px, face).
struct TypeRole {
    int size;
    FontFace face;
    float tracking;  // em fraction
    bool caps;
};
inline constexpr TypeRole display{280, FontFace::CondensedBoldOblique, -0.02f, false};
inline constexpr TypeRole hudSpeed{120, FontFace::CondensedBoldOblique, 0.0f, false};
inline constexpr TypeRole title{72, FontFace::Bold, 0.04f, true};
inline constexpr TypeRole hudClock{64, FontFace::CondensedBold, 0.0f, false};
inline constexpr TypeRole buttonLabel{44, FontFace::Bold, 0.06f, true};
inline constexpr TypeRole body{38, FontFace::Regular, 0.0f, false};
inline constexpr TypeRole caption{30, FontFace::Bold, 0.08f, true};

// Radii, spacing, outlines (reference px).
inline constexpr float radiusChip = 12.0f;
inline constexpr float radiusButton = 20.0f;
inline constexpr float radiusPanel = 28.0f;
inline constexpr float grid = 8.0f;
inline constexpr float panelPadding = 48.0f;
inline constexpr float controlGap = 24.0f;
inline constexpr float textOutlineWidth = 3.0f;
inline constexpr float focusRingWidth = 4.0f;
inline constexpr float focusRingGap = 6.0f;

// Elevation shadows: offset y (down), blur, alpha.
struct Elevation {
    float offsetY, blur, alpha;
};
inline constexpr Elevation e1{6.0f, 16.0f, 0.35f};
inline constexpr Elevation e2{16.0f, 40.0f, 0.45f};
inline constexpr Elevation e3{24.0f, 64.0f, 0.55f};

}  // namespace lap::ui::style
