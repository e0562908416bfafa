/*
 * Create builds a hidden strip with an empty line of text, and LateUpdate then polls the current
 * preference store, copying its problem into the line and switching the strip to match.
 */
#include "content/scenes/SaveNotice.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PrefStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"

namespace lap::content {

using namespace lap::ui;
using Image = lap::ui::Image;

SaveNotice* SaveNotice::Create(Engine& engine) {
    engine.BeginConstruction();
    GameObject* canvas = CreateCanvas(engine.keptScene(), "SaveNotice", kSortingOrder);
    SaveNotice* notice = canvas->AddComponent<SaveNotice>();
    Image* panel = CreatePanel(*canvas, "SaveNoticeStrip", Place::At({0.5f, 1.0f}, {0, -16}, {1280, 64}),
                               Color::Hex(0x3A0E16, 0.92f), 20.0f);
    panel->raycastTarget = false;  // the buttons under it stay usable
    notice->line = CreateText(panel->gameObject(), "SaveNoticeText", "", style::body, Place::Fill(24, 4, 24, 4),
                              TextAnchor::MiddleCenter, style::danger);
    notice->strip = &panel->gameObject();
    // Only the strip is hidden. This component sits on the canvas, so its LateUpdate can still run
    // and bring the strip back.
    panel->gameObject().SetActive(false);
    engine.EndConstruction();
    return notice;
}

void SaveNotice::LateUpdate() {
    GameObject* s = strip.get();
    Text* t = line.get();
    if (s == nullptr || t == nullptr) return;
    const std::string& problem = PrefStore::Current().saveProblem();
    // An empty string means no problem. The old text then stays in the hidden line, so the same
    // problem returning only switches the strip on.
    const bool show = !problem.empty();
    // Compared first: a steady frame writes (and allocates) nothing.
    if (show && t->text != problem) t->text = problem;
    if (s->activeSelf() != show) s->SetActive(show);
}

}  // namespace lap::content
