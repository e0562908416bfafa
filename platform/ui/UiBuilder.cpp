/*
 * Builds canvases, labels, images and styled controls by creating objects and filling in component
 * fields. Apart from the canvas, each helper goes through CreateUiObject, which makes the child
 * and applies a Place to its RectTransform. The composite controls nest more images and texts
 * below that object and hand them to the Toggle or Slider as references. State is set without
 * notifying, and only after those references are in place, so the first visuals match it.
 */
#include "platform/ui/UiBuilder.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

namespace lap::ui {

// Using the anchor as pivot makes the offset a margin: At({1, 1}, {-72, -72}, {96, 96}) puts the
// box's top right corner 72 px in from the parent's top right corner.
Place Place::At(Vector2 anchor, Vector2 position, Vector2 size) { return At(anchor, position, size, anchor); }

Place Place::At(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
    Place p;
    p.anchorMin = p.anchorMax = anchor;
    p.pivot = pivot;
    p.position = position;
    p.size = size;
    return p;
}

Place Place::Fill(float left, float bottom, float right, float top) {
    Place p;
    p.anchorMin = {0.0f, 0.0f};
    p.anchorMax = {1.0f, 1.0f};
    p.pivot = {0.5f, 0.5f};
    // With stretched anchors the size is relative to the parent, so insets make it negative, and
    // the centre moves by half the difference between opposite insets. Fill(0, 0, 136, 0) gives
    // width -136 and x -68: the left edge stays put and the right edge moves in by 136.
    p.size = {-(left + right), -(bottom + top)};
    p.position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    return p;
}

void Place::ApplyTo(RectTransform& rt) const {
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
}

GameObject* CreateCanvas(Scene& scene, std::string name, int sortingOrder) {
    GameObject* go = scene.CreateGameObject(std::move(name));
    go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return go;
}

GameObject* CreateUiObject(GameObject& parent, std::string name, const Place& place) {
    GameObject* go = parent.scene().CreateGameObject(std::move(name), &parent.transform());
    place.ApplyTo(*go->AddComponent<RectTransform>());
    return go;
}

Text* CreateText(GameObject& parent, std::string name, std::string text, const style::TypeRole& role, const Place& place,
                 TextAnchor alignment, Color color) {
    GameObject* go = CreateUiObject(parent, std::move(name), place);
    Text* t = go->AddComponent<Text>();
    t->text = std::move(text);
    // The role decides only size, face, tracking and capitals; wrapping, overflow and outline keep
    // Text's defaults.
    t->fontSize = role.size;
    t->face = role.face;
    t->tracking = role.tracking;
    t->upperCase = role.caps;
    t->alignment = alignment;
    t->color = color;
    return t;
}

Image* CreateImage(GameObject& parent, std::string name, const Place& place, Color color) {
    GameObject* go = CreateUiObject(parent, std::move(name), place);
    Image* img = go->AddComponent<Image>();
    img->color = color;
    return img;
}

Image* CreatePanel(GameObject& parent, std::string name, const Place& place, Color color, float radius) {
    Image* img = CreateImage(parent, std::move(name), place, color);
    img->shape = ShapeKind::RoundedRect;
    img->cornerRadius = radius;
    img->shadowColor = Color(0.0f, 0.0f, 0.0f, style::e2.alpha);
    img->shadowOffset = {0.0f, -style::e2.offsetY};
    img->shadowBlur = style::e2.blur;
    return img;
}

Button* CreateButton(GameObject& parent, std::string name, std::string label, const Place& place, bool primary) {
    GameObject* go = CreateUiObject(parent, std::move(name), place);
    Image* bg = go->AddComponent<Image>();
    bg->shape = ShapeKind::RoundedRect;
    bg->cornerRadius = style::radiusButton;
    bg->color = primary ? style::accent : style::surface2;
    if (!primary) {
        bg->strokeWidth = 2.0f;
        bg->strokeColor = style::stroke;
    }
    bg->shadowColor = Color(0.0f, 0.0f, 0.0f, style::e1.alpha);
    bg->shadowOffset = {0.0f, -style::e1.offsetY};
    bg->shadowBlur = style::e1.blur;
    Button* b = go->AddComponent<Button>();
    b->targetGraphic = Ref<Graphic>(bg);
    // An empty label creates no "Text" child at all, so code that looks the child up must allow
    // for that.
    if (!label.empty())
        CreateText(*go, "Text", std::move(label), style::buttonLabel, Place::Fill(16, 8, 16, 8), TextAnchor::MiddleCenter,
                   primary ? style::onAccent : style::text);
    return b;
}

Toggle* CreateToggle(GameObject& parent, std::string name, std::string label, const Place& place, bool isOn,
                     ToggleGroup* group) {
    GameObject* go = CreateUiObject(parent, std::move(name), place);
    // The whole row takes the tap.
    Image* hit = go->AddComponent<Image>();
    // Invisible, but it spans the row; the images nested below give up their raycasts so that hits
    // land here.
    hit->color = Color::clear();
    Toggle* t = go->AddComponent<Toggle>();
    // The right inset of 136 keeps the label clear of the switch: 120 px of pill plus a 16 px gap.
    if (!label.empty())
        CreateText(*go, "Label", std::move(label), style::body, Place::Fill(0, 0, 136, 0), TextAnchor::MiddleLeft, style::text);
    Image* bg = CreateImage(*go, "Background", Place::At({1.0f, 0.5f}, {0, 0}, {120, 64}), style::surface2);
    bg->shape = ShapeKind::RoundedRect;
    // Half of the 64 px height, which makes the ends full semicircles.
    bg->cornerRadius = 32.0f;
    bg->strokeWidth = 2.0f;
    bg->strokeColor = style::stroke;
    bg->raycastTarget = false;
    t->targetGraphic = Ref<Graphic>(bg);

    Image* on = CreateImage(bg->gameObject(), "On", Place::Fill(), style::accent);
    on->shape = ShapeKind::RoundedRect;
    on->cornerRadius = 32.0f;
    on->raycastTarget = false;
    // A 48 px knob in a 64 px pill leaves 8 px above and below, and the -8 offset repeats that gap
    // at the right end.
    Image* knobOn = CreateImage(on->gameObject(), "Knob", Place::At({1.0f, 0.5f}, {-8, 0}, {48, 48}, {1.0f, 0.5f}), Color::white());
    knobOn->shape = ShapeKind::Circle;
    knobOn->raycastTarget = false;
    // The knob and its gap take 8 + 48 = 56 px, so an inset of 60 leaves 4 px between text and
    // knob. The OFF side mirrors this on the left.
    CreateText(on->gameObject(), "Text", "ON", style::caption, Place::Fill(12, 0, 60, 0), TextAnchor::MiddleCenter, style::onAccent)
        ->fontSize = 24;

    // Draws nothing itself; it gives offGraphic one object whose activation shows or hides the OFF
    // knob and text together.
    Image* off = CreateImage(bg->gameObject(), "Off", Place::Fill(), Color::clear());
    off->raycastTarget = false;
    Image* knobOff = CreateImage(off->gameObject(), "Knob", Place::At({0.0f, 0.5f}, {8, 0}, {48, 48}, {0.0f, 0.5f}), style::text3);
    knobOff->shape = ShapeKind::Circle;
    knobOff->raycastTarget = false;
    CreateText(off->gameObject(), "Text", "OFF", style::caption, Place::Fill(60, 0, 8, 0), TextAnchor::MiddleCenter, style::text2)
        ->fontSize = 24;

    t->graphic = Ref<Graphic>(on);
    t->offGraphic = Ref<Graphic>(off);
    // Must follow the two graphic references: set applies the graphics even when the state is
    // unchanged, so a toggle built off also hides its ON part here.
    t->SetIsOnWithoutNotify(isOn);
    // Joining comes after the state is set, so a toggle built on does not turn off members already
    // in the group. Callers should pass isOn true for at most one member.
    if (group != nullptr) t->SetGroup(group);
    return t;
}

Toggle* CreateSegment(GameObject& parent, std::string name, std::string label, const Place& place, bool isOn,
                      ToggleGroup* group) {
    GameObject* go = CreateUiObject(parent, std::move(name), place);
    Image* bg = go->AddComponent<Image>();
    bg->shape = ShapeKind::RoundedRect;
    bg->cornerRadius = style::radiusChip;
    bg->color = style::surface2;
    bg->strokeWidth = 2.0f;
    bg->strokeColor = style::stroke;
    Toggle* t = go->AddComponent<Toggle>();
    t->targetGraphic = Ref<Graphic>(bg);
    // Covers the base box while on, and carries its own label as a child so both appear and vanish
    // together.
    Image* fill = CreateImage(*go, "Fill", Place::Fill(), style::accent);
    fill->shape = ShapeKind::RoundedRect;
    fill->cornerRadius = style::radiusChip;
    fill->raycastTarget = false;
    // The label is copied here because the second text below moves it away; swapping the two would
    // leave this one empty.
    CreateText(fill->gameObject(), "Text", label, style::buttonLabel, Place::Fill(12, 4, 12, 4), TextAnchor::MiddleCenter,
               style::onAccent);
    // A child of the segment and not of the fill, so it can show while the fill is hidden.
    Text* offText = CreateText(*go, "TextOff", std::move(label), style::buttonLabel, Place::Fill(12, 4, 12, 4),
                               TextAnchor::MiddleCenter, style::text2);
    t->graphic = Ref<Graphic>(fill);
    t->offGraphic = Ref<Graphic>(offText);
    t->SetIsOnWithoutNotify(isOn);
    if (group != nullptr) t->SetGroup(group);
    return t;
}

Slider* CreateSlider(GameObject& parent, std::string name, const Place& place, float minValue, float maxValue, float value,
                     bool wholeNumbers) {
    GameObject* go = CreateUiObject(parent, std::move(name), place);
    Image* hit = go->AddComponent<Image>();  // the whole height takes the finger
    hit->color = Color::clear();
    Slider* s = go->AddComponent<Slider>();

    Image* track = CreateImage(*go, "Background", Place::Fill(0, 0, 0, 0), style::surface2);
    RectTransform* tr = track->rectTransform();
    // Replaces the full stretch with a line at mid height: x still spans the parent, while equal y
    // anchors make the 8 in sizeDelta a fixed height.
    tr->anchorMin = {0.0f, 0.5f};
    tr->anchorMax = {1.0f, 0.5f};
    tr->sizeDelta = {0.0f, 8.0f};
    tr->anchoredPosition = {0.0f, 0.0f};
    track->shape = ShapeKind::RoundedRect;
    track->cornerRadius = 4.0f;
    track->raycastTarget = false;

    // The fill runs along the 8 px track, inset by half the knob so the knob centre marks the value.
    Place strip;
    strip.anchorMin = {0.0f, 0.5f};
    strip.anchorMax = {1.0f, 0.5f};
    // 56 is the knob's width, 28 px off each end, and must agree with the insets of the handle
    // area below. On a 400 px slider both areas run from 28 to 372, so a knob centred on either
    // end just reaches the slider's edge.
    strip.size = {-56.0f, 8.0f};
    GameObject* fillArea = CreateUiObject(*go, "Fill Area", strip);
    Image* fill = CreateImage(*fillArea, "Fill", Place::Fill(), style::accent);
    RectTransform* fr = fill->rectTransform();
    fill->shape = ShapeKind::RoundedRect;
    fill->cornerRadius = 4.0f;
    fill->raycastTarget = false;

    GameObject* handleArea = CreateUiObject(*go, "Handle Slide Area", Place::Fill(28, 0, 28, 0));
    Image* handle = CreateImage(*handleArea, "Handle", Place::At({0.0f, 0.5f}, {0, 0}, {56, 56}, {0.5f, 0.5f}), Color::white());
    handle->shape = ShapeKind::Circle;
    handle->raycastTarget = false;
    handle->shadowColor = Color(0.0f, 0.0f, 0.0f, style::e1.alpha);
    handle->shadowOffset = {0.0f, -4.0f};
    handle->shadowBlur = 10.0f;

    s->fillRect = Ref<RectTransform>(fr);
    s->handleRect = Ref<RectTransform>(handle->rectTransform());
    s->targetGraphic = Ref<Graphic>(handle);
    // A fresh slider has the range 0..1, and a min above the max gets swapped, so the order keeps
    // every step valid. For 5..10 the max goes first (0..10, then 5..10); for -10..-5 the min goes
    // first (-10..1, then -10..-5).
    if (minValue > s->maxValue()) {
        s->setMaxValue(maxValue);
        s->setMinValue(minValue);
    } else {
        s->setMinValue(minValue);
        s->setMaxValue(maxValue);
    }
    s->setWholeNumbers(wholeNumbers);
    // The value goes in last, once its range and rounding are set; any earlier, a 7 meant for
    // 0..10 would be clamped to the default maximum of 1.
    s->SetValueWithoutNotify(value);
    // Places fill and handle at once instead of waiting for the layout pass.
    s->UpdateVisuals();
    return s;
}

}  // namespace lap::ui
