#pragma once
// FitFrame: keeps a screen strip free (the advertising banner's) and fits the menu's designed frame
// into the rest. The object's RectTransform becomes a box of `designHeight` reference px high,
// as wide as the parent's width allows at that scale, centred in the parent rect less
// `reserveTop` / `reserveBottom`, and its Transform is scaled so that the box fills that space.
// Everything below it is laid out in the box as designed and drawn (and hit) scaled.
// Updated before every layout (Start, LateUpdate), so a resized window refits at once.
// Main thread only.
#include "platform/scene/Behaviour.h"

namespace lap::game {

class FitFrame : public Behaviour {
public:
    float reserveTop = 0.0f;       // reference px kept free at the top of the parent
    float reserveBottom = 0.0f;    // and at the bottom
    float designHeight = 1080.0f;  // reference px the frame is designed for

    // The scale applied (1 before the first fit).
    float scale() const { return scale_; }
    void Fit();

    void Start() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    float scale_ = 1.0f;
};

}  // namespace lap::game
