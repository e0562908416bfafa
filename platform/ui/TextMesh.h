#pragma once
// TextMesh: a text label in the 3D world (the position number over a car). The glyphs lie in
// the object's local XY plane (x right, y up), readable from a camera looking along the object's
// forward axis (+Z), placed by `anchor` around the object's position, scaled by the Transform.
// Size: the em is characterSize * fontSize / 10 metres (fontSize 0 reads as 13). UiSystem emits it
// into the world part of the draw list (UiDrawList::worldVertices) while the object is active
// and the component enabled; the renderer draws it with the scene camera.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

namespace lap::ui {

class TextMesh final : public Behaviour {
public:
    std::string text;
    int fontSize = 0;
    float characterSize = 1.0f;
    Color color = Color::white();
    TextAnchor anchor = TextAnchor::MiddleCenter;
    FontFace face = FontFace::Bold;
    float lineSpacing = 1.0f;
    // Outline stroke in em fraction (0 = none), for legibility against the sky.
    float outline = 0.06f;
    Color outlineColor = Color::Hex(0x05070F, 0.85f);

    // Em size in metres before the Transform's scale.
    float emSize() const { return characterSize * static_cast<float>(fontSize > 0 ? fontSize : 13) / 10.0f; }

    // Every enabled TextMesh on an active object, in enable order.
    static const std::vector<TextMesh*>& all();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace lap::ui
