#include "content/race/RaceExtras.h"

#include "content/race/HudShapes.h"
#include "content/race/ReplayHud.h"
#include "game/race/GameUI.h"
#include "game/race/GhostKeeper.h"
#include "game/race/LapReport.h"
#include "game/race/LapSectors.h"
#include "game/race/Minimap.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

namespace lap::content {

namespace st = ui::style;
using ui::Place;

namespace {
constexpr Vector2 kTopLeft{0.0f, 1.0f};
constexpr Vector2 kTop{0.5f, 1.0f};

ui::Image* dot(GameObject& map, const char* name, Color c, float size) {
    ui::Image* d = ui::CreateImage(map, name, Place::At(kTopLeft, {0, 0}, {size, size}, {0.5f, 0.5f}), c);
    d->shape = ui::ShapeKind::Circle;
    d->raycastTarget = false;
    d->strokeWidth = 3.0f;
    d->strokeColor = Color(0.05f, 0.07f, 0.12f, 1.0f);
    d->gameObject().SetActive(false);
    return d;
}
}  // namespace

void BuildRaceExtras(game::GameUI& gameUI) {
    GameObject& controller = gameUI.gameObject();
    auto* sectors = controller.AddComponent<game::LapSectors>();
    controller.AddComponent<game::GhostKeeper>();
    auto* minimap = controller.AddComponent<game::Minimap>();
    auto* report = controller.AddComponent<game::LapReport>();

    GameObject* hud = GameObject::Find("HUD");
    if (hud == nullptr) return;
    // Under the race clock: the last split and its gap to the best lap, outlined so its green or
    // red reads over a bright sky or road.
    ui::Text* split = HudText(*hud, "SplitText", "", st::body, Place::At(kTop, {0, -212}, {700, 56}, kTop));
    split->fontSize = 40;
    split->gameObject().SetActive(false);
    sectors->splitText = split;

    // Under the position plate.
    const float size = minimap->mapSize;
    ui::Image* plate = ui::CreatePanel(*hud, "MinimapPlate", Place::At(kTopLeft, {48, -222}, {size + 20, size + 20}, kTopLeft),
                                       Color(0.05f, 0.07f, 0.12f, 0.55f));
    plate->raycastTarget = false;
    ui::Image* map = ui::CreateImage(plate->gameObject(), "Minimap", Place::At(kTopLeft, {10, -10}, {size, size}, kTopLeft),
                                     Color::clear());
    map->raycastTarget = false;
    minimap->map = map;
    minimap->plate = &plate->gameObject();
    minimap->ghostDot = dot(map->gameObject(), "GhostDot", Color(0.55f, 0.85f, 1.0f, 0.8f), 20);
    minimap->rivalDot = dot(map->gameObject(), "RivalDot", Color(1.0f, 0.35f, 0.35f, 1.0f), 22);
    minimap->playerDot = dot(map->gameObject(), "PlayerDot", st::accent, 26);

    // Beside the results: the sectors against the best lap, speed round the lap and WATCH REPLAY.
    ui::Image* lapCard = nullptr;
    if (GameObject* finish = gameUI.FinishPanel.get()) {
        // Beside the results panel (960 wide, centred) rather than at the screen's edge, so on a
        // wide phone it stays clear of the rounded corners and the camera cut-out.
        ui::Image* card = ui::CreatePanel(*finish, "LapCard", Place::At({0.5f, 0.5f}, {480 + 24, 0}, {420, 720}, {0, 0.5f}));
        lapCard = card;
        GameObject& c = card->gameObject();
        ui::CreateText(c, "LapCaption", "THIS LAP", st::caption, Place::At(kTop, {0, -24}, {380, 40}, kTop),
                       ui::TextAnchor::MiddleLeft, st::text2);
        for (size_t k = 0; k < 3; ++k) {
            report->sectorRows[k] = ui::CreateText(c, "SectorRow" + std::to_string(k + 1), "", st::body,
                                                   Place::At(kTop, {0, -72 - 52.0f * k}, {380, 48}, kTop), ui::TextAnchor::MiddleLeft, st::text);
            report->sectorRows[k]->fontSize = 26;
        }
        ui::CreateText(c, "ChartCaption", "SPEED ROUND IT", st::caption, Place::At(kTop, {0, -240}, {380, 36}, kTop),
                       ui::TextAnchor::MiddleLeft, st::text2);
        report->chart = ui::CreateImage(c, "LapChart", Place::At(kTop, {0, -284}, {380, 200}, kTop), Color::clear());
        report->chartKey = ui::CreateText(c, "ChartKey", game::LapReport::kKeyWithBest, st::caption,
                                          Place::At(kTop, {0, -512}, {380, 32}, kTop), ui::TextAnchor::MiddleLeft, st::text2);
        report->chartKey->fontSize = 18;
        report->chartKey->horizontalOverflow = ui::HorizontalWrapMode::Overflow;  // one line, shrunk to fit
        report->chartKey->bestFit = true;
        report->chartKey->minFontSize = 14;
    }
    BuildReplayHud(gameUI, lapCard);
}

}  // namespace lap::content
