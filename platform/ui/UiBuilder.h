#pragma once
// UI builder: helpers that create UI objects with their RectTransform and components in one
// call, styled after UiStyle.h. They only set fields; everything stays editable afterwards.
// All sizes and positions in reference px. `parent` is a canvas object or any UI object under one.
//
//   GameObject* hud = CreateCanvas(scene, "HUD", 10);
//   Text* clock = CreateText(*hud, "currentTime", "00:00.00", style::hudClock,
//                            Place::At({0.5f, 1.0f}, {0, -48}, {480, 80}));
//   Button* pause = CreateButton(*hud, "PauseButton", "II", Place::At({1, 1}, {-72, -72}, {96, 96}));
//   pause->onClick.AddListener([&] { ... });
// Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiStyle.h"

#include <string>

namespace lap {
class GameObject;
class Scene;
}

namespace lap::ui {

class Button;
class Canvas;
class Image;
class RectTransform;
class Slider;
class Toggle;
class ToggleGroup;

// Where a new object goes in its parent.
struct Place {
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    Vector2 position{0.0f, 0.0f};  // anchoredPosition
    Vector2 size{100.0f, 100.0f};  // sizeDelta

    // Fixed size at an anchor point of the parent; pivot = anchor unless given.
    static Place At(Vector2 anchor, Vector2 position, Vector2 size);
    static Place At(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot);
    // Stretched over the parent with insets.
    static Place Fill(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
    void ApplyTo(RectTransform& rt) const;
};

// A root object with Canvas and RectTransform, in the scene (sorting order given).
GameObject* CreateCanvas(Scene& scene, std::string name, int sortingOrder = 0);
// A plain UI object (RectTransform only): panels, groups.
GameObject* CreateUiObject(GameObject& parent, std::string name, const Place& place);

Text* CreateText(GameObject& parent, std::string name, std::string text, const style::TypeRole& role,
                 const Place& place, TextAnchor alignment = TextAnchor::MiddleCenter, Color color = style::text);
Image* CreateImage(GameObject& parent, std::string name, const Place& place, Color color = Color::white());
// A rounded panel with the e2 shadow (surface colour).
Image* CreatePanel(GameObject& parent, std::string name, const Place& place, Color color = style::surface,
                   float radius = style::radiusPanel);

// A rounded button with a caps label child named "Text". `primary` picks the accent fill with
// dark ink, otherwise surface2 with a light stroke.
Button* CreateButton(GameObject& parent, std::string name, std::string label, const Place& place, bool primary = false);
// A pill switch 120x64 (knob + ON/OFF), with `label` to its left when not empty.
Toggle* CreateToggle(GameObject& parent, std::string name, std::string label, const Place& place, bool isOn,
                     ToggleGroup* group = nullptr);
// A segment of a segmented control (difficulty, control scheme): a rounded box with a label,
// filled with the accent colour while on.
Toggle* CreateSegment(GameObject& parent, std::string name, std::string label, const Place& place, bool isOn,
                      ToggleGroup* group);
// A horizontal slider: 8 px track, accent fill, 56 px knob.
Slider* CreateSlider(GameObject& parent, std::string name, const Place& place, float minValue, float maxValue,
                     float value, bool wholeNumbers = false);

}  // namespace lap::ui
