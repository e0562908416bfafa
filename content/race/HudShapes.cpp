/*
 * Wraps the general UI builders with the race screens' look: outlined text, rounded dark plates
 * and filled pill gauges. None of the plates or gauge parts takes touches, so they can lie over
 * the view without blocking controls beneath.
 */
#include "content/race/HudShapes.h"

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace lap::content {

ui::Text* HudText(GameObject& parent, std::string name, std::string text, const ui::style::TypeRole& role, const ui::Place& place,
                  ui::TextAnchor align, Color color) {
    ui::Text* t = ui::CreateText(parent, std::move(name), std::move(text), role, place, align, color);
    t->outlineWidth = ui::style::textOutlineWidth;
    t->shadowColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    return t;
}

ui::Image* HudPlate(GameObject& parent, std::string name, const ui::Place& place, float radius) {
    ui::Image* img = ui::CreateImage(parent, std::move(name), place, kHudPlate);
    img->shape = ui::ShapeKind::RoundedRect;
    img->cornerRadius = radius;
    img->raycastTarget = false;
    return img;
}

ui::Image* PillGauge(GameObject& parent, std::string trackName, std::string fillName, const ui::Place& place, Color fill,
                     float radius) {
    ui::Image* track = ui::CreateImage(parent, std::move(trackName), place, ui::style::surface2);
    track->shape = ui::ShapeKind::RoundedRect;
    track->cornerRadius = radius;
    track->raycastTarget = false;
    // The fill is a child covering the whole track, so moving or hiding the track carries it
    // along. It keeps full size and shares the radius; progress is shown by how much of it is
    // drawn, not by resizing it.
    ui::Image* bar = ui::CreateImage(track->gameObject(), std::move(fillName), ui::Place::Fill(), fill);
    bar->shape = ui::ShapeKind::RoundedRect;
    bar->cornerRadius = radius;
    bar->type = ui::ImageType::Filled;
    bar->fillMethod = ui::FillMethod::Horizontal;
    bar->raycastTarget = false;
    return bar;
}

}  // namespace lap::content
