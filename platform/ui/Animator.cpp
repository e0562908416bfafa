/*
 * Plays small keyed animations on UI objects. A controller holds states, bool parameters and
 * transitions; an animator binds to it, copies the parameter defaults and stays in one state at a
 * time. Each update first follows at most one transition, then advances the state's clock, then
 * writes every track of that state to its target. The binding, the parameter values and the
 * resolved targets belong together, so a swapped controller is noticed by pointer and rebinds
 * everything before it is used. Editing a bound controller in place is not noticed.
 */
#include "platform/ui/Animator.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace lap::ui {

// Maps progress 0..1 to eased progress, clamping the input first. BackOut deliberately leaves the
// range on the way: at t = 0.5 it gives about 1.088 before settling at 1.
float Ease(Easing e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Easing::Linear: return t;
        case Easing::EaseInCubic: return t * t * t;
        case Easing::EaseOutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Easing::EaseInOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            // The second half mirrors the first and meets it at 0.5: t = 0.5 gives u = 1 and 0.5,
            // t = 0.75 gives u = 0.5 and 0.9375.
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u * 0.5f;
        }
        case Easing::BackOut: {
            const float c1 = 1.70158f, c3 = c1 + 1.0f;
            const float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

// --- controller ----------------------------------------------------------------------------

const AnimState* AnimatorController::FindState(std::string_view name) const {
    for (const AnimState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// The index is also valid for an animator's params_, which Rebind fills in the same order; -1
// means unknown.
int AnimatorController::ParameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Builds a cover that is transparent at rest, turns opaque while the parameter is true and clears
// again when it goes false. Negative seconds count as 0, which makes the alpha tracks jump
// straight to their end value.
std::shared_ptr<AnimatorController> AnimatorController::MakeFade(std::string parameter, float seconds, bool useCanvasGroup) {
    auto c = std::make_shared<AnimatorController>();
    const AnimProperty alpha = useCanvasGroup ? AnimProperty::CanvasGroupAlpha : AnimProperty::GraphicAlpha;
    const AnimProperty block = useCanvasGroup ? AnimProperty::BlocksRaycasts : AnimProperty::RaycastTarget;
    const float d = std::max(seconds, 0.0f);
    c->parameters.push_back({parameter, false});
    AnimState clear{"Clear", 0.0f, false, {}};
    clear.tracks.push_back({"", alpha, 0.0f, 0.0f, 0.0f, 0.0f, Easing::Linear});
    clear.tracks.push_back({"", block, 0.0f, 0.0f, 0.0f, 0.0f, Easing::Linear});
    AnimState out{"FadeOut", d, false, {}};
    // Blocking switches at time 0 rather than with the alpha: input is stopped as soon as the
    // cover starts to appear, and FadeIn releases it as soon as the cover starts to leave.
    out.tracks.push_back({"", block, 1.0f, 1.0f, 0.0f, 0.0f, Easing::Linear});
    out.tracks.push_back({"", alpha, 0.0f, 1.0f, 0.0f, d, Easing::EaseOutCubic});
    AnimState in{"FadeIn", d, false, {}};
    in.tracks.push_back({"", block, 0.0f, 0.0f, 0.0f, 0.0f, Easing::Linear});
    in.tracks.push_back({"", alpha, 1.0f, 0.0f, 0.0f, d, Easing::EaseInCubic});
    c->states.push_back(std::move(clear));
    c->states.push_back(std::move(out));
    c->states.push_back(std::move(in));
    // An empty source state matches whatever is current, so the parameter starts FadeOut from
    // Clear and from a running FadeIn alike. Nothing leads back to Clear; FadeIn ends with the
    // same values.
    c->transitions.push_back({"", "FadeOut", parameter, true});
    c->transitions.push_back({"FadeOut", "FadeIn", parameter, false});
    c->defaultState = "Clear";
    return c;
}

// Needs no parameter: FadeIn is the default state, so the alpha runs from `from` to 0 each time
// OnEnable rebinds the animator.
std::shared_ptr<AnimatorController> AnimatorController::MakeFadeInOnShow(float seconds, float from, bool useCanvasGroup) {
    auto c = std::make_shared<AnimatorController>();
    const AnimProperty alpha = useCanvasGroup ? AnimProperty::CanvasGroupAlpha : AnimProperty::GraphicAlpha;
    const float d = std::max(seconds, 0.0f);
    AnimState in{"FadeIn", d, false, {}};
    in.tracks.push_back({"", alpha, from, 0.0f, 0.0f, d, Easing::EaseOutCubic});
    c->states.push_back(std::move(in));
    c->defaultState = "FadeIn";
    return c;
}

// --- animator ------------------------------------------------------------------------------

void Animator::OnEnable() { Rebind(); }

// Starts over from the default state and drops every value set through SetBool. Names already
// warned about are kept, so rebinding does not repeat those warnings.
void Animator::Rebind() {
    bound_ = controller;
    params_.clear();
    state_ = -1;
    stateTime_ = 0.0f;
    if (!bound_) return;
    for (const auto& p : bound_->parameters) params_.push_back(p.defaultValue);
    int first = 0;
    if (!bound_->defaultState.empty()) {
        first = -1;
        for (size_t i = 0; i < bound_->states.size(); ++i)
            if (bound_->states[i].name == bound_->defaultState) first = static_cast<int>(i);
        if (first < 0) {
            Log::Warn("animator on '{}': default state '{}' does not exist; using the first", gameObject().name,
                      bound_->defaultState);
            first = 0;
        }
    }
    // Without states state_ stays -1, which the other methods treat as nothing to play. Otherwise
    // the tracks are applied at once, so the first values show before the next Update.
    if (!bound_->states.empty()) {
        enterState(first);
        applyTracks();
    }
}

// The index must be valid. targets_ runs parallel to the state's tracks; replacing it makes each
// entry look its targets up again and allows their warnings once more.
void Animator::enterState(int index) {
    state_ = index;
    stateTime_ = 0.0f;
    targets_.assign(bound_->states[static_cast<size_t>(index)].tracks.size(), Resolved{});
}

const std::string& Animator::currentStateName() const {
    static const std::string kNone;
    if (!bound_ || state_ < 0) return kNone;
    return bound_->states[static_cast<size_t>(state_)].name;
}

void Animator::SetBool(std::string_view name, bool value) {
    // Rebinding here, before the write, matters: left to the next Update, it would reset the new
    // value to its default.
    if (controller != bound_) Rebind();
    const int i = bound_ ? bound_->ParameterIndex(name) : -1;
    if (i < 0) {
        if (std::find(warnedParams_.begin(), warnedParams_.end(), name) == warnedParams_.end()) {
            warnedParams_.emplace_back(name);
            Log::Warn("animator on '{}': no bool parameter '{}'", gameObject().name, name);
        }
        return;
    }
    params_[static_cast<size_t>(i)] = value;
}

// Being const, it cannot rebind, so after a controller swap it answers from the old one until
// another call rebinds. It shares the warned names with SetBool, giving one warning per name.
bool Animator::GetBool(std::string_view name) const {
    const int i = bound_ ? bound_->ParameterIndex(name) : -1;
    if (i < 0) {
        if (std::find(warnedParams_.begin(), warnedParams_.end(), name) == warnedParams_.end()) {
            warnedParams_.emplace_back(name);
            Log::Warn("animator on '{}': no bool parameter '{}'", gameObject().name, name);
        }
        return false;
    }
    return params_[static_cast<size_t>(i)];
}

void Animator::Update() {
    if (controller != bound_) Rebind();
    if (!bound_ || state_ < 0) return;
    // Transitions: the first whose condition holds and that leads elsewhere.
    const std::string& current = bound_->states[static_cast<size_t>(state_)].name;
    for (const AnimTransition& t : bound_->transitions) {
        if (!t.from.empty() && t.from != current) continue;
        // Without this, a transition from any state would re-enter its target on every Update
        // while its condition holds, and the clock would never get past the first frame.
        if (t.to == current) continue;
        const int p = bound_->ParameterIndex(t.parameter);
        if (p < 0 || params_[static_cast<size_t>(p)] != t.value) continue;
        int target = -1;
        for (size_t i = 0; i < bound_->states.size(); ++i)
            if (bound_->states[i].name == t.to) target = static_cast<int>(i);
        if (target < 0) continue;
        // The new state is applied at time 0, then moves on by this frame's dt below. The break
        // also protects `current`, which still names the old state.
        enterState(target);
        applyTracks();
        break;
    }
    const float dt = updateMode == AnimatorUpdateMode::Normal ? Time::deltaTime() : Time::unscaledDeltaTime();
    // A negative speed holds the state still instead of playing it backwards.
    stateTime_ += std::max(dt * speed, 0.0f);
    const AnimState& s = bound_->states[static_cast<size_t>(state_)];
    // A loop keeps the remainder: with length 2, a time of 4.5 becomes 0.5. Other states run on
    // past their length and keep writing their end values, overriding changes made elsewhere to
    // the same properties.
    if (s.loop && s.length > 0.0f && stateTime_ > s.length) stateTime_ = std::fmod(stateTime_, s.length);
    applyTracks();
}

// Writes the current state at its current time; it neither advances the clock nor follows
// transitions, so a preceding SetBool has no effect on the state yet.
void Animator::Evaluate() {
    if (controller != bound_) Rebind();
    applyTracks();
}

void Animator::applyTracks() {
    if (!bound_ || state_ < 0) return;
    const AnimState& s = bound_->states[static_cast<size_t>(state_)];
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimTrack& tr = s.tracks[i];
        Resolved& r = targets_[i];
        if (!r.resolved) {
            // Set before the lookup, so a path that finds nothing is not searched again until the
            // state is re-entered.
            r.resolved = true;
            Transform* t = tr.path.empty() ? &transform() : transform().Find(tr.path);
            r.target = Ref<GameObject>(t != nullptr ? &t->gameObject() : nullptr);
        }
        GameObject* go = r.target.get();
        auto warn = [&](const char* what) {
            if (r.warned) return;
            r.warned = true;
            Log::Warn("animator on '{}', state '{}': {} for track '{}'", gameObject().name, s.name, what, tr.path);
        };
        if (go == nullptr) {
            warn("no target object");
            continue;
        }
        // Before its start a track holds its first value.
        float t = 1.0f;
        // With start 0.5 and duration 2, a state time of 1.5 gives 0.5. A track without duration
        // is a step that switches at its start.
        if (tr.duration > 0.0f) t = std::clamp((stateTime_ - tr.start) / tr.duration, 0.0f, 1.0f);
        else t = stateTime_ >= tr.start ? 1.0f : 0.0f;
        const float v = tr.from + (tr.to - tr.from) * Ease(tr.easing, t);
        switch (tr.property) {
            case AnimProperty::CanvasGroupAlpha:
                if (auto* g = go->GetComponent<CanvasGroup>()) g->alpha = v;
                else warn("no CanvasGroup");
                break;
            case AnimProperty::BlocksRaycasts:
                if (auto* g = go->GetComponent<CanvasGroup>()) g->blocksRaycasts = v > 0.5f;
                else warn("no CanvasGroup");
                break;
            case AnimProperty::GraphicAlpha:
                if (auto* g = go->GetComponent<Graphic>()) g->color.a = v;
                else warn("no Graphic");
                break;
            case AnimProperty::RaycastTarget:
                if (auto* g = go->GetComponent<Graphic>()) g->raycastTarget = v > 0.5f;
                else warn("no Graphic");
                break;
            case AnimProperty::LocalScale: {
                const Vector3 sc = go->transform().localScale();
                // Scales x and y together, keeps z, and skips the setter when nothing changes.
                if (sc.x != v || sc.y != v) go->transform().setLocalScale({v, v, sc.z});
                break;
            }
            case AnimProperty::AnchoredX:
                if (auto* rt = go->GetComponent<RectTransform>()) rt->anchoredPosition.x = v;
                else warn("no RectTransform");
                break;
            case AnimProperty::AnchoredY:
                if (auto* rt = go->GetComponent<RectTransform>()) rt->anchoredPosition.y = v;
                else warn("no RectTransform");
                break;
            case AnimProperty::Active:
                // The animator never switches its own object, in either direction; for others
                // SetActive is called only on a real change.
                if (go == &gameObject()) warn("Active on the animator's own object");
                else if (go->activeSelf() != (v > 0.5f)) go->SetActive(v > 0.5f);
                break;
        }
    }
}

}  // namespace lap::ui
