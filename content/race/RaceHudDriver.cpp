/*
 * Each frame this copies race state from the controller and the player's car into the colours,
 * scales and active flags of the HUD's widgets. Without a controller the whole update is skipped;
 * otherwise each step checks its own reference, so one missing widget does not stop the others.
 */
#include "content/race/RaceHudDriver.h"

#include "game/race/GameUI.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiStyle.h"

#include <algorithm>
#include <cmath>

namespace lap::content {

void RaceHudDriver::Update() {
    game::GameUI* ui = gameUI.get();
    if (ui == nullptr) return;
    const float unscaled = Time::unscaledDeltaTime();

    // With no car the pill is empty; a reserve of 45 fills 0.45 of it, and 130 is clamped to 1.
    if (ui::Image* fill = boostFill.get()) {
        const game::VehicleControl* car = ui->playerScript.get();
        fill->fillAmount = car != nullptr ? std::clamp(car->powerShift / 100.0f, 0.0f, 1.0f) : 0.0f;
    }
    if (ui::Text* pos = positionText.get()) pos->color = pos->text == "1" ? ui::style::gold : ui::style::text;

    if (GameObject* tap = tapControl.get()) {
        if (ui->isStart && tap->activeSelf()) tap->SetActive(false);
    }
    if (ui::Text* t = tapText.get()) {
        // A slow alpha pulse (about 0.6 Hz) on real time: the game is frozen until the tap.
        pulse_ += unscaled;
        Color c = t->color;
        // The cosine is remapped to 0..1, so alpha swings between 0.55 and 1.
        c.a = 0.55f + 0.45f * (0.5f + 0.5f * std::cos(pulse_ * 3.7699f));
        t->color = c;
    }
    if (GameObject* card = introCard.get()) {
        const bool show = ui->isStart && ui->areYouReady > 0.0f;
        if (card->activeSelf() != show) card->SetActive(show);
    }
    if (ui::Text* cd = countdownText.get()) {
        // Each new digit pops in: scale 1.6 -> 1 over 250 ms.
        if (cd->text != lastCountdown_) {
            lastCountdown_ = cd->text;
            popTime_ = 0.0f;
        }
        // Scaled time, unlike the pulse above, so the pop holds still while the game is frozen.
        popTime_ = std::min(1.0f, popTime_ + Time::deltaTime());
        const float t = std::min(1.0f, popTime_ / 0.25f);
        // Cubic ease-out: at 125 ms t is 0.5, eased 0.875 and the scale 1.075.
        const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
        const float scale = 1.6f + (1.0f - 1.6f) * eased;
        cd->transform().setLocalScale({scale, scale, 1.0f});
    }
}

}  // namespace lap::content
