#pragma once
// Animator: a small state machine driven by bool parameters, whose states animate properties of
// the object and its children over time (fades, slides, pops).
//
// AnimatorController (shared, immutable once assigned): bool parameters with defaults, states
// (name, length in seconds, loop, tracks) and transitions (from a state, or from any state when
// `from` is empty, to a state, when a parameter has a value). Each frame the Animator takes the
// first transition whose condition holds and whose target is not the current state, then
// advances the state's clock by deltaTime (scaled time by default; UnscaledTime for UI that must
// move while the game is paused) and applies every track:
//     t = clamp01((stateTime - track.start) / track.duration), eased; value = lerp(from, to, t)
// Properties: CanvasGroupAlpha, GraphicAlpha (the colour's alpha of the Graphic), LocalScale
// (uniform x, y), AnchoredX / AnchoredY (RectTransform), RaycastTarget (on when value > 0.5;
// Graphic), BlocksRaycasts (CanvasGroup), Active (SetActive(value > 0.5) on the target, which must
// not be the animator's own object). A track's `path` names the target below the animator's
// object ("" = the object itself, "Panel/Title" descends); a missing target or component is
// logged once and skipped.
// Enabling the animator (its object shown) restarts it in the default state with the default
// parameters. Unknown parameter names in SetBool/GetBool are logged once and ignored (false).
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lap {
class GameObject;
}

namespace lap::ui {

enum class AnimProperty : uint8_t {
    CanvasGroupAlpha,
    GraphicAlpha,
    LocalScale,
    AnchoredX,
    AnchoredY,
    RaycastTarget,
    BlocksRaycasts,
    Active,
};
enum class Easing : uint8_t { Linear, EaseInCubic, EaseOutCubic, EaseInOutCubic, BackOut };
float Ease(Easing e, float t);

struct AnimTrack {
    std::string path;  // "" = the animator's object
    AnimProperty property = AnimProperty::CanvasGroupAlpha;
    float from = 0.0f, to = 1.0f;
    float start = 0.0f;     // seconds into the state
    float duration = 0.0f;  // seconds; 0 jumps to `to` at `start`
    Easing easing = Easing::Linear;
};

struct AnimState {
    std::string name;
    float length = 0.0f;  // seconds; the state's clock wraps at length when loop
    bool loop = false;
    std::vector<AnimTrack> tracks;
};

struct AnimTransition {
    std::string from;  // "" = any state
    std::string to;
    std::string parameter;
    bool value = true;
};

struct AnimatorController {
    struct BoolParameter {
        std::string name;
        bool defaultValue = false;
    };
    std::vector<BoolParameter> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::string defaultState;  // "" = the first state

    // The screen fade: states "Clear" (default; alpha 0, not blocking touches), "FadeOut"
    // (alpha 0 -> 1 over `seconds`, blocking touches) when the bool `parameter` turns true, and
    // "FadeIn" (1 -> 0 over `seconds`, not blocking) when it turns false again. The target is the
    // CanvasGroup on the animator's object when `useCanvasGroup`, else its Graphic.
    static std::shared_ptr<AnimatorController> MakeFade(std::string parameter = "FadeOut", float seconds = 1.0f,
                                                        bool useCanvasGroup = true);
    // A fade-in played once when the object is shown: alpha `from` -> 0 over `seconds`.
    static std::shared_ptr<AnimatorController> MakeFadeInOnShow(float seconds = 0.5f, float from = 1.0f,
                                                                bool useCanvasGroup = true);
    const AnimState* FindState(std::string_view name) const;
    int ParameterIndex(std::string_view name) const;
};

enum class AnimatorUpdateMode : uint8_t { Normal, UnscaledTime };

class Animator final : public Behaviour {
public:
    std::shared_ptr<const AnimatorController> controller;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    float speed = 1.0f;

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    const std::string& currentStateName() const;
    float stateTime() const { return stateTime_; }
    // Restarts the default state now (also done on enable).
    void Rebind();
    // Applies the current state at its current time without advancing (after changing things).
    void Evaluate();

    void Update() override;

protected:
    void OnEnable() override;

private:
    void enterState(int index);
    void applyTracks();
    struct Resolved {
        Ref<GameObject> target;
        bool resolved = false;
        bool warned = false;
    };
    std::shared_ptr<const AnimatorController> bound_;
    std::vector<bool> params_;
    std::vector<Resolved> targets_;  // per track of the current state
    int state_ = -1;
    float stateTime_ = 0.0f;
    mutable std::vector<std::string> warnedParams_;
};

}  // namespace lap::ui
