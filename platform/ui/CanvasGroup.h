#pragma once
// CanvasGroup: a transparency and interaction switch for an object and everything below it.
//   alpha           multiplies the opacity of every graphic in the subtree (nested groups multiply)
//   interactable    false: selectables in the subtree are not interactable (no clicks, no focus)
//   blocksRaycasts  false: graphics in the subtree are invisible to pointer hit testing, so
//                   touches fall through to what lies below
//   ignoreParentGroups  this group does not inherit the groups above it
// A disabled CanvasGroup component has no effect. Plain data: read every frame.
// Main thread only.
#include "platform/scene/Behaviour.h"

namespace lap {
class GameObject;
}

namespace lap::ui {

class CanvasGroup final : public Behaviour {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The combined effect of every enabled group on `go` and its ancestors (up to and including
    // the first group with ignoreParentGroups).
    struct Effect {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectOn(const GameObject& go);
};

}  // namespace lap::ui
