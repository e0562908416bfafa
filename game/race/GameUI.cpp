#include "game/race/GameUI.h"

#include "game/common/FormatSeconds.h"

namespace lap::game {

// Implementation in progress: the hooks are wired once the UI widgets exist.
bool GameUI::sort::operator()(const Ref<GameObject>&, const Ref<GameObject>&) const { return false; }
int GameUI::sort::Compare(const GameObject&, const GameObject&) { return 0; }
void GameUI::Start() {}
void GameUI::Update() {}
void GameUI::TapToStart() {}
void GameUI::StartingGameTimer() {}
std::string GameUI::FormatSeconds(float elapsed) const { return game::FormatSeconds(elapsed); }
void GameUI::PuasedLevel() {}
void GameUI::ResumeLevel() {}
void GameUI::RestLevel() {}
void GameUI::MenuLevel() {}
void GameUI::DisableAudioButton(ui::Toggle&) {}
void GameUI::DisableMusicButton(ui::Toggle&) {}
Task GameUI::LoadLevelGame(float, int) { co_return; }
Task GameUI::LoadLevelAsync(int) { co_return; }
int GameUI::StarsFor(float raceTime, float targetTime) {
    if (raceTime < targetTime) return 3;
    if (raceTime < targetTime + 6.0f) return 2;
    if (raceTime < targetTime + 10.0f) return 1;
    return 0;
}

}  // namespace lap::game
