/*
 * Recomputes the underlay's interactable flag from the dialogs' live state on each LateUpdate, so
 * code that opens or closes a dialog need not notify this class.
 */
#include "game/menu/ModalLayer.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"

namespace lap::game {

bool ModalLayer::AnyDialogOpen() const {
    for (const Ref<GameObject>& d : dialogs)
        if (d && d->activeInHierarchy()) return true;
    return false;
}

void ModalLayer::CloseAll() {
    // Tests activeSelf, not activeInHierarchy: a dialog hidden only by an inactive parent is
    // switched off too and cannot reappear with it.
    for (const Ref<GameObject>& d : dialogs)
        if (GameObject* g = d.get(); g != nullptr && g->activeSelf()) g->SetActive(false);
}

void ModalLayer::LateUpdate() {
    if (ui::CanvasGroup* g = underlay.get()) g->interactable = !AnyDialogOpen();
}

}  // namespace lap::game
