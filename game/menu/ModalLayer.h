#pragma once
// ModalLayer: keeps the panels behind an open dialog from answering taps, focus and the back key.
// While any of `dialogs` is active in the hierarchy, `underlay` (the CanvasGroup over the menu's
// panels) is not interactable. The state is decided in LateUpdate, after every Update of the
// frame, so a back key that closes a dialog does not also reach the panel behind it in that frame.
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <vector>

namespace lap {
class GameObject;
namespace ui {
class CanvasGroup;
}
}  // namespace lap

namespace lap::game {

class ModalLayer : public Behaviour {
public:
    Ref<ui::CanvasGroup> underlay;
    std::vector<Ref<GameObject>> dialogs;

    bool AnyDialogOpen() const;
    // Closes every dialog (the game's own ads lead the player elsewhere in the menu).
    void CloseAll();
    void LateUpdate() override;
};

}  // namespace lap::game
