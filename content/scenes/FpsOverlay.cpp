/*
 * Builds a hidden label on a canvas that outlives scene loads and hands it to the counter
 * component on that canvas.
 */
#include "content/scenes/FpsOverlay.h"

#include "game/menu/FpsCounter.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

namespace lap::content {

void EnsureFpsOverlay(Scene& scene) {
    // The kept canvas is found by name, so repeat calls change nothing.
    if (GameObject::Find("FpsCanvas") != nullptr) return;
    GameObject* canvas = ui::CreateCanvas(scene, "FpsCanvas", 1000);
    DontDestroyOnLoad(canvas);
    namespace st = ui::style;
    ui::Text* text = ui::CreateText(*canvas, "FpsText", "", st::caption, ui::Place::At({0, 0}, {16, 12}, {220, 40}, {0, 0}),
                                    ui::TextAnchor::LowerLeft, st::text);
    // Hides the label's object alone; the canvas holding the counter is not switched off.
    text->gameObject().SetActive(false);
    canvas->AddComponent<game::FpsCounter>()->label = text;
}

}  // namespace lap::content
