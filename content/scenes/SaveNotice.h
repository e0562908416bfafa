#pragma once
// SaveNotice: a line at the top of the screen, over every scene, saying why progress cannot be
// saved right now ("progress can't be saved: the disk is full"), shown while the current preference
// store reports a problem (PrefStore::saveProblem) and hidden again once saving works. The player
// keeps playing either way; the line is there so a full disk or a read-only folder is not found out
// only at the next start. A kept-scene canvas; takes no touches. Main thread.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap {
class Engine;
class GameObject;
namespace ui {
class Text;
}
}  // namespace lap

namespace lap::content {

class SaveNotice final : public Behaviour {
public:
    static constexpr int kSortingOrder = 1100;  // above the outreach overlay: it concerns the player's progress

    // Builds the canvas in the engine's kept scene (hidden until there is something to say).
    static SaveNotice* Create(Engine& engine);

    void LateUpdate() override;

    Ref<GameObject> strip;  // the panel holding the line
    Ref<ui::Text> line;
};

}  // namespace lap::content
