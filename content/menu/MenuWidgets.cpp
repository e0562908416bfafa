/*
 * Builds the menu's small reusable widgets (icon buttons, lock, coin and star icons, segmented
 * bars, design swatches, dialogs) and the entrance animations for panels and dialogs. Each builder
 * creates its objects under the parent the caller passes, derives the inner sizes from the given
 * place or size, and returns the object or component the caller goes on to wire up. Larger widgets
 * reuse smaller ones: a swatch carries a lock icon, and a dialog plays the dialog entrance. The
 * animations find their targets by object name, so names given in a builder and paths used in a
 * track have to agree.
 */
#include "content/menu/MenuWidgets.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiStyle.h"

#include <algorithm>

namespace lap::content::menu {

namespace st = ui::style;
using ui::Place;

namespace {
// Base for the purely decorative parts. Raycasts are switched off so that a touch on them reaches
// whatever lies behind; a part that must take touches is made with ui::CreateImage instead.
ui::Image* shape(GameObject& parent, std::string name, const Place& place, Color color, ui::ShapeKind kind) {
    ui::Image* img = ui::CreateImage(parent, std::move(name), place, color);
    img->shape = kind;
    img->raycastTarget = false;
    return img;
}
}  // namespace

ui::Button* IconButton(GameObject& parent, std::string name, std::string glyph, std::string caption,
                       const Place& place, Color fill) {
    GameObject* go = ui::CreateUiObject(parent, std::move(name), place);
    // The disc is the largest circle that fits once a 44 px strip is kept for a caption. A 120 x
    // 150 place gives min(120, 106) = 106 with a caption and 120 without one.
    const float d = std::min(place.size.x, place.size.y - (caption.empty() ? 0.0f : 44.0f));
    ui::Image* disc = ui::CreateImage(*go, "Disc", Place::At({0.5f, 1.0f}, {0, 0}, {d, d}, {0.5f, 1.0f}), fill);
    disc->shape = ui::ShapeKind::Circle;
    disc->strokeWidth = 2.0f;
    disc->strokeColor = st::stroke;
    disc->shadowColor = Color(0.0f, 0.0f, 0.0f, st::e1.alpha);
    disc->shadowOffset = {0.0f, -st::e1.offsetY};
    disc->shadowBlur = st::e1.blur;
    disc->hitSlop = 8.0f;
    auto* b = go->AddComponent<ui::Button>();
    // The Button sits on the outer object while the disc, its child, is the graphic it acts on, so
    // the caption stays outside the button's visual state.
    b->targetGraphic = Ref<ui::Graphic>(disc);
    ui::Text* g = ui::CreateText(disc->gameObject(), "Glyph", std::move(glyph), st::title, Place::Fill(), ui::TextAnchor::MiddleCenter,
                                 st::text);
    // The glyph scales with the disc and the cast drops the fraction: a 106 px disc gives 48.76,
    // hence size 48.
    g->fontSize = static_cast<int>(d * 0.46f);
    g->upperCase = false;
    g->tracking = 0.0f;
    if (!caption.empty()) {
        // The label is 36 px high inside the 44 px strip, which leaves 8 px below the disc when
        // height limits it. It is 40 px wider than the button and may overflow, so long captions
        // stay on one line.
        ui::Text* c = ui::CreateText(*go, "Text", std::move(caption), st::caption, Place::At({0.5f, 0.0f}, {0, 0}, {place.size.x + 40.0f, 36}, {0.5f, 0.0f}),
                                     ui::TextAnchor::MiddleCenter, st::text2);
        c->fontSize = 24;
        c->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
    }
    return b;
}

// Sizes are fractions of the place, so the lock keeps its proportions at any scale. Shackle and
// body take 0.62 and 0.58 of the height from opposite ends, overlapping by 0.2 so that no gap
// opens between them.
GameObject* LockIcon(GameObject& parent, std::string name, const Place& place, Color color) {
    GameObject* go = ui::CreateUiObject(parent, std::move(name), place);
    // Shackle: a ring whose lower half the body covers; body: a rounded block with a keyhole.
    ui::Image* shackle = shape(*go, "Shackle", Place::At({0.5f, 1.0f}, {0, 0}, {place.size.x * 0.62f, place.size.y * 0.62f}, {0.5f, 1.0f}),
                               color, ui::ShapeKind::Ring);
    shackle->ringThickness = place.size.x * 0.12f;
    ui::Image* body = shape(*go, "Body", Place::At({0.5f, 0.0f}, {0, 0}, {place.size.x * 0.86f, place.size.y * 0.58f}, {0.5f, 0.0f}),
                            color, ui::ShapeKind::RoundedRect);
    body->cornerRadius = place.size.x * 0.12f;
    // Both sides come from the width, which keeps the keyhole round when the icon is taller than
    // it is wide.
    shape(body->gameObject(), "Keyhole", Place::At({0.5f, 0.5f}, {0, 0}, {place.size.x * 0.16f, place.size.x * 0.16f}),
          Color::Hex(0x0B1020, 0.85f), ui::ShapeKind::Circle);
    return go;
}

// The coin disc is itself the returned root, with ring and star as its children. The fills are
// inset on each side: on a 100 px coin the ring's box is 72 px and the star's 40 px, so the star
// sits inside the ring.
GameObject* CoinIcon(GameObject& parent, std::string name, const Place& place) {
    ui::Image* coin = shape(parent, std::move(name), place, st::gold, ui::ShapeKind::Circle);
    coin->useGradient = true;
    coin->gradientColor = Color::Hex(0xFFE08A);
    coin->gradientAngle = 90.0f;
    ui::Image* ring = shape(coin->gameObject(), "Ring", Place::Fill(place.size.x * 0.14f, place.size.y * 0.14f,
                                                                   place.size.x * 0.14f, place.size.y * 0.14f),
                            Color::Hex(0xB7791F), ui::ShapeKind::Ring);
    ring->ringThickness = place.size.x * 0.07f;
    ui::Image* star = shape(coin->gameObject(), "Star", Place::Fill(place.size.x * 0.3f, place.size.y * 0.3f,
                                                                   place.size.x * 0.3f, place.size.y * 0.3f),
                            Color::Hex(0xB7791F), ui::ShapeKind::Star);
    star->starInnerRatio = 0.45f;
    return &coin->gameObject();
}

ui::Image* StarIcon(GameObject& parent, std::string name, const Place& place, Color color) {
    ui::Image* s = shape(parent, std::move(name), place, color, ui::ShapeKind::Star);
    s->starInnerRatio = 0.48f;
    return s;
}

// A slider used only for showing a value: navigation is off and its images, all made by shape(),
// ignore raycasts.
ui::Slider* DisplayBar(GameObject& parent, std::string name, const Place& place, float minValue, float maxValue,
                       Color fill, int segments) {
    GameObject* go = ui::CreateUiObject(parent, std::move(name), place);
    auto* s = go->AddComponent<ui::Slider>();
    s->navigation.mode = ui::Navigation::Mode::None;
    ui::Image* track = shape(*go, "Background", Place::Fill(), st::surface2, ui::ShapeKind::RoundedRect);
    track->cornerRadius = place.size.y * 0.5f;
    GameObject* area = ui::CreateUiObject(*go, "Fill Area", Place::Fill());
    ui::Image* f = shape(*area, "Fill", Place::Fill(), fill, ui::ShapeKind::RoundedRect);
    f->cornerRadius = place.size.y * 0.5f;
    f->useGradient = true;
    // The gradient's second colour is a lighter fill, clamped at 1 per channel with alpha kept:
    // 0.8 becomes 0.97, while 0.9 would reach 1.085 and is held at 1. The added 0.05 lightens even
    // a channel that is 0.
    f->gradientColor = Color(std::min(1.0f, fill.r * 1.15f + 0.05f), std::min(1.0f, fill.g * 1.15f + 0.05f),
                             std::min(1.0f, fill.b * 1.15f + 0.05f), fill.a);
    f->gradientAngle = 0.0f;
    // Gaps cut the bar into equal segments (drawn over the fill in the panel's colour).
    for (int k = 1; k < segments; ++k) {
        // Four segments put gaps at 0.25, 0.5 and 0.75; one or fewer gives none. The casts matter,
        // since integer division would place every gap at 0. Gaps hang on the bar's root, not on
        // the fill, so they stay put as the value changes.
        const float x = static_cast<float>(k) / static_cast<float>(segments);
        Place gap = Place::At({x, 0.5f}, {0, 0}, {6.0f, place.size.y + 2.0f});
        shape(*go, "Gap" + std::to_string(k), gap, st::surface, ui::ShapeKind::Rect);
    }
    s->fillRect = Ref<ui::RectTransform>(f->rectTransform());
    s->targetGraphic = Ref<ui::Graphic>(track);
    // The range is set before the value, and the value is set without notifying listeners. The
    // fill rect is already assigned by then, so UpdateVisuals has something to lay out.
    s->setMinValue(minValue);
    s->setMaxValue(maxValue);
    s->SetValueWithoutNotify(minValue);
    s->UpdateVisuals();
    return s;
}

// Ring and picture are concentric: the ring is 14 px larger and the picture starts 7 px lower.
// With a circle of 100 both centres lie 57 px below the top, and the 4 px ring leaves a 3 px gap
// around the picture.
Swatch SwatchButton(GameObject& parent, std::string name, const ImagePtr& picture, const Place& place, float circle) {
    Swatch out;
    GameObject* go = ui::CreateUiObject(parent, std::move(name), place);
    go->AddComponent<ui::CanvasGroup>();
    ui::Image* ring = ui::CreateImage(*go, "Ring", Place::At({0.5f, 1.0f}, {0, 0}, {circle + 14.0f, circle + 14.0f}, {0.5f, 1.0f}),
                                      Color::Hex(0x35C2FF));
    ring->shape = ui::ShapeKind::Ring;
    ring->ringThickness = 4.0f;
    ring->raycastTarget = false;
    ui::Image* pic = ui::CreateImage(*go, "Picture", Place::At({0.5f, 1.0f}, {0, -7.0f}, {circle, circle}, {0.5f, 1.0f}),
                                     Color::white());
    pic->shape = ui::ShapeKind::Circle;
    pic->sprite = ui::Sprite::Create(picture);
    pic->strokeWidth = 2.0f;
    pic->strokeColor = Color(1.0f, 1.0f, 1.0f, 0.25f);
    pic->hitSlop = 6.0f;
    auto* b = go->AddComponent<ui::Button>();
    b->targetGraphic = Ref<ui::Graphic>(pic);
    out.button = b;
    // The lock: a small badge on the picture's lower right, so the design itself stays visible.
    const float badge = std::max(30.0f, circle * 0.4f);
    ui::Image* lockPlate = shape(pic->gameObject(), "Lock", Place::At({1.0f, 0.0f}, {6, -6}, {badge, badge}, {1.0f, 0.0f}),
                                 Color::Hex(0x0B1020, 0.9f), ui::ShapeKind::Circle);
    lockPlate->strokeWidth = 2.0f;
    lockPlate->strokeColor = Color(1.0f, 1.0f, 1.0f, 0.3f);
    LockIcon(lockPlate->gameObject(), "Padlock", Place::At({0.5f, 0.5f}, {0, 0}, {badge * 0.42f, badge * 0.52f}));
    // The padlock is a child of this plate, so toggling the one object shows or hides the whole
    // badge. Neither takes raycasts, so a touch on the badge still reaches the picture.
    out.lock = &lockPlate->gameObject();
    ui::Text* label = ui::CreateText(*go, "Text", "", st::caption, Place::At({0.5f, 0.0f}, {0, 0}, {place.size.x + 24.0f, 32}, {0.5f, 0.0f}),
                                     ui::TextAnchor::MiddleCenter, st::gold);
    label->fontSize = 24;
    label->upperCase = false;
    label->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
    return out;
}

// Returns the card, which the caller fills with content. The full-screen root, needed to open and
// close the dialog, comes back through the optional out parameter; null skips it.
GameObject* Dialog(GameObject& canvas, std::string name, Vector2 size, GameObject** root) {
    GameObject* r = ui::CreateUiObject(canvas, std::move(name), Place::Fill());
    ui::Image* scrim = ui::CreateImage(*r, "Scrim", Place::Fill(), st::scrim);
    scrim->raycastTarget = true;  // the dialog takes every touch while open
    // DialogEntrance fades the alpha of this group, so it has to sit on the same object as the
    // animator.
    r->AddComponent<ui::CanvasGroup>();
    // The name "Card" is also the path of the scale track in DialogEntrance; renaming one means
    // renaming the other.
    ui::Image* card = ui::CreatePanel(*r, "Card", Place::At({0.5f, 0.5f}, {0, 0}, size), st::surface);
    card->shadowColor = Color(0.0f, 0.0f, 0.0f, st::e3.alpha);
    card->shadowOffset = {0.0f, -st::e3.offsetY};
    card->shadowBlur = st::e3.blur;
    card->strokeWidth = 2.0f;
    card->strokeColor = st::stroke;
    auto* anim = r->AddComponent<ui::Animator>();
    anim->controller = DialogEntrance();
    // Unscaled time lets the entrance play even while the game's time scale is zero.
    anim->updateMode = ui::AnimatorUpdateMode::UnscaledTime;
    // Dialogs start hidden; activating the root opens them.
    r->SetActive(false);
    if (root != nullptr) *root = r;
    return &card->gameObject();
}

ui::Text* Caption(GameObject& parent, std::string name, std::string text, const Place& place, ui::TextAnchor align) {
    return ui::CreateText(parent, std::move(name), std::move(text), st::caption, place, align, st::text2);
}

// Tries each label path used by the widgets and skips those that are absent. On an IconButton this
// resizes the caption but not the glyph, which lies under "Disc".
void SetLabelSize(GameObject& widget, int size) {
    for (const char* path : {"Text", "TextOff", "Fill/Text"})
        if (Transform* t = widget.transform().Find(path))
            if (auto* txt = t->gameObject().GetComponent<ui::Text>()) txt->fontSize = size;
}

// The empty track path means the animator's own object, which needs a CanvasGroup for the fade.
// The x track runs from slide to 0, so a negative slide enters from the left and 0 leaves a plain
// fade.
std::shared_ptr<ui::AnimatorController> PanelEntrance(float slide) {
    auto c = std::make_shared<ui::AnimatorController>();
    ui::AnimState in{"In", 0.28f, false, {}};
    in.tracks.push_back({"", ui::AnimProperty::CanvasGroupAlpha, 0.0f, 1.0f, 0.0f, 0.28f, ui::Easing::EaseOutCubic});
    in.tracks.push_back({"", ui::AnimProperty::AnchoredX, slide, 0.0f, 0.0f, 0.28f, ui::Easing::EaseOutCubic});
    c->states.push_back(std::move(in));
    c->defaultState = "In";
    return c;
}

std::shared_ptr<ui::AnimatorController> DialogEntrance() {
    auto c = std::make_shared<ui::AnimatorController>();
    ui::AnimState in{"In", 0.2f, false, {}};
    in.tracks.push_back({"", ui::AnimProperty::CanvasGroupAlpha, 0.0f, 1.0f, 0.0f, 0.2f, ui::Easing::EaseOutCubic});
    // BackOut overshoots slightly past full size before settling at 1. Only the card scales; the
    // scrim just fades with the root, so its edges never pull in from the screen border.
    in.tracks.push_back({"Card", ui::AnimProperty::LocalScale, 0.94f, 1.0f, 0.0f, 0.2f, ui::Easing::BackOut});
    c->states.push_back(std::move(in));
    c->defaultState = "In";
    return c;
}

}  // namespace lap::content::menu
