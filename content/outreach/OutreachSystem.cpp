#include "content/outreach/OutreachSystem.h"

#include "content/outreach/HouseAdsOverlay.h"
#include "game/outreach/LocalAchievements.h"
#include "content/outreach/Outreach.h"
#include "game/menu/MainMenu.h"
#include "game/menu/ModalLayer.h"
#include "game/outreach/RewardItems.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/ServicesSystem.h"

namespace lap::outreach {

namespace {
// The reward buttons refresh the money text of the menu on the main camera's object.
void refreshMenuMoney() {
    if (Camera* cam = Camera::main())
        if (game::MainMenu* menu = cam->GetComponent<game::MainMenu>()) menu->RefreshMoneyText();
}

// A house ad's "game:<place>" link: the menu opens that place, over none of its dialogs (the
// ad may have been opened from one, the rewards panel say). Outside the menu it does nothing.
void openGamePlace(std::string_view place) {
    Camera* cam = Camera::main();
    game::MainMenu* menu = cam != nullptr ? cam->GetComponent<game::MainMenu>() : nullptr;
    if (menu == nullptr || !game::MainMenu::KnowsPlace(place)) return;
    for (game::ModalLayer* layer : FindObjectsOfType<game::ModalLayer>()) layer->CloseAll();
    menu->ShowPlace(place);
}
}  // namespace

OutreachSystem::OutreachSystem(Engine& engine) : engine_(engine) {
    if (Services::ads() == nullptr) {
        HouseAdsLoad load = LoadHouseAdsConfig(DefaultHouseAdsFile());
        if (!load.ok()) Log::Warn("{}", load.error);
        house_ = std::make_unique<HouseAds>(std::move(load.config));
        house_->SetGameLinkHandler(openGamePlace);
        house_->Install();
    }
    if (Services::achievements() == nullptr) {
        achievements_ = std::make_unique<LocalAchievements>();
        Services::SetAchievements(achievements_.get());
    }
    game::RewardItems::SetMoneyDisplayRefresher(refreshMenuMoney);
}

OutreachSystem::~OutreachSystem() {
    // Clears the slot only while it still holds this object's views, so a service installed over
    // them later stays in place.
    if (achievements_ && Services::achievements() == achievements_.get()) Services::SetAchievements(nullptr);
    game::RewardItems::SetMoneyDisplayRefresher(nullptr);
    // house_ uninstalls itself.
}

HouseAdsOverlay* OutreachSystem::EnsureOverlay() {
    // Once the engine has destroyed the overlay, overlay_ reads as null and the next poll builds a
    // new one. When neither service is owned here, it stays null.
    if (!overlay_ && (house_ || achievements_)) overlay_ = HouseAdsOverlay::Create(engine_, house_.get(), achievements_.get());
    return overlay_.get();
}

void OutreachSystem::OnInputPoll() { EnsureOverlay(); }

}  // namespace lap::outreach
