#pragma once
// Shapes the race screens share: text and the dark plate behind it over the 3D view, and a pill
// gauge (a track with a fill that grows from the left: the boost reserve, a replay's progress).
// Built once with the screens. Main thread only.
#include "platform/core/Color.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

#include <string>

namespace lap::ui {
class Image;
}

namespace lap::content {

// 72% of the background colour: text over any sky stays readable.
inline constexpr Color kHudPlate = Color::Hex(0x0B1020, 0.72f);

// Text over the 3D view: outlined and shadowed.
ui::Text* HudText(GameObject& parent, std::string name, std::string text, const ui::style::TypeRole& role, const ui::Place& place,
                  ui::TextAnchor align = ui::TextAnchor::MiddleCenter, Color color = ui::style::text);
ui::Image* HudPlate(GameObject& parent, std::string name, const ui::Place& place, float radius = ui::style::radiusPanel);
// The track (surface2) and its fill child, which it returns (fillAmount 0..1).
ui::Image* PillGauge(GameObject& parent, std::string trackName, std::string fillName, const ui::Place& place, Color fill,
                     float radius);

}  // namespace lap::content
