#pragma once
// MenuWidgets: the menu's own widgets on top of the UI builder (platform/ui/UiBuilder.h), drawn
// from primitives so the menu needs no art: icon buttons with a glyph and a caption, the padlock,
// the coin, stars, display bars (stat and upgrade bars that take no input), swatch buttons for
// the paint shop, dialogs over a scrim, and the panel entrance motion. Sizes in reference px.
#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/core/Vector2.h"
#include "platform/ui/UiBuilder.h"

#include <memory>
#include <string>

namespace lap {
class GameObject;
namespace ui {
class Button;
class Image;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
struct AnimatorController;
}  // namespace ui
}  // namespace lap

namespace lap::content::menu {

// A round icon button (surface2, light stroke) with a glyph, and a caption under it when given.
ui::Button* IconButton(GameObject& parent, std::string name, std::string glyph, std::string caption,
                       const ui::Place& place, Color fill = Color::Hex(0x212B4D));
// A padlock (body and shackle) filling `place`.
GameObject* LockIcon(GameObject& parent, std::string name, const ui::Place& place, Color color = Color::Hex(0xF4F6FC));
// A gold coin filling `place`.
GameObject* CoinIcon(GameObject& parent, std::string name, const ui::Place& place);
// A five-point star image (for the level list: the unearned look is a dim fill).
ui::Image* StarIcon(GameObject& parent, std::string name, const ui::Place& place, Color color);
// A bar that shows a value and takes no input (no pointer, no focus): track, fill, and
// `segments` - 1 gaps when segments > 1 (the five upgrade levels).
ui::Slider* DisplayBar(GameObject& parent, std::string name, const ui::Place& place, float minValue, float maxValue,
                       Color fill, int segments = 1);
// A paint-shop swatch: a round picture of the texture with a lock marker over it and a child
// "Text" label under it; the button carries a CanvasGroup (the selection alpha).
struct Swatch {
    ui::Button* button = nullptr;
    GameObject* lock = nullptr;
};
Swatch SwatchButton(GameObject& parent, std::string name, const ImagePtr& picture, const ui::Place& place, float circle);
// A full-screen dialog: a 60% scrim and a centred e3 card of `size`; returns the card (the
// dialog's root is the card's parent, named `name`, hidden at first).
GameObject* Dialog(GameObject& canvas, std::string name, Vector2 size, GameObject** root);
// A caption label (Bold caps, text2).
ui::Text* Caption(GameObject& parent, std::string name, std::string text, const ui::Place& place,
                  ui::TextAnchor align = ui::TextAnchor::MiddleLeft);
// Sets the label size of a button (its "Text" child) or of a segment (both of its labels).
void SetLabelSize(GameObject& widget, int size);
// The panel entrance: fade in and slide 64 px from the right over 280 ms (unscaled time),
// replayed whenever the panel is shown.
std::shared_ptr<ui::AnimatorController> PanelEntrance(float slide = 64.0f);
// A dialog's entrance: fade in and settle from 94% scale over 200 ms.
std::shared_ptr<ui::AnimatorController> DialogEntrance();

}  // namespace lap::content::menu
