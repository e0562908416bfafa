#include "content/outreach/Outreach.h"

#include "content/outreach/OutreachSystem.h"
#include "game/outreach/AdBreaks.h"
#include "game/outreach/Ads.h"
#include "game/outreach/DeveloperInfo.h"
#include "game/outreach/ImageDownload.h"
#include "game/outreach/RewardItems.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/ServicesSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace lap::outreach {

using namespace lap::ui;
using Image = lap::ui::Image;

HouseAds* InstallOutreachServices(Engine& engine) {
    if (engine.GetSystem<ServicesSystem>() == nullptr) engine.AddSystem<ServicesSystem>();
    OutreachSystem* sys = engine.GetSystem<OutreachSystem>();
    if (sys == nullptr) sys = engine.AddSystem<OutreachSystem>(engine);
    return sys->house();
}

HouseAds* InstallOutreachServices() { return InstallOutreachServices(Engine::current()); }

game::Ads* AddAdsObject(Scene& scene, bool debugLog) {
    InstallOutreachServices();
    GameObject* go = scene.CreateGameObject("Ads");
    game::Ads* ads = go->AddComponent<game::Ads>();
    ads->devInfo = game::DeveloperInfo::Shared();
    ads->DebugLogOn = debugLog;
    go->AddComponent<game::AdBreaks>();
    return ads;
}

namespace {

struct RewardButtonSpec {
    const char* name;
    const char* label;
    const char* reward;
    void (game::RewardItems::*action)();
    Ref<Button> game::RewardItems::*field;
};

}  // namespace

game::RewardItems* BuildRewardPanel(GameObject& parent, const Place& place) {
    InstallOutreachServices();
    Image* panel = CreatePanel(parent, "RewardPanel", place);
    GameObject& root = panel->gameObject();
    game::RewardItems* r = root.AddComponent<game::RewardItems>();
    r->devInfo = game::DeveloperInfo::Shared();
    CreateText(root, "Title", "FREE COINS", style::title, Place::At({0.5f, 1.0f}, {0, -40}, {900, 80}, {0.5f, 1.0f}));
    const RewardButtonSpec specs[] = {
        {"Button_Facebook", "FOLLOW US", "+1000", &game::RewardItems::Reward_Facebook, &game::RewardItems::Button_Facebook},
        {"Button_Youtube", "SUBSCRIBE", "+1000", &game::RewardItems::Reward_Youtube, &game::RewardItems::Button_Youtube},
        {"Button_Twitter", "FOLLOW NEWS", "+1000", &game::RewardItems::Reward_Twitter, &game::RewardItems::Button_Twitter},
        {"Button_Developer", "MORE GAMES", "", &game::RewardItems::Reward_Developer_Site, &game::RewardItems::Button_Developer},
        {"Button_Rate", "RATE US", "", &game::RewardItems::Reward_Rate, &game::RewardItems::Button_Rate},
    };
    // Two columns of one-time buttons, each with its reward beside the label; the video below.
    for (size_t i = 0; i < std::size(specs); ++i) {
        const RewardButtonSpec& s = specs[i];
        const float col = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
        Button* b = CreateButton(root, s.name, s.label,
                                 Place::At({0.5f, 1.0f}, {(col - 0.5f) * 460.0f, -150.0f - row * 120.0f}, {420, 100}, {0.5f, 1.0f}));
        if (*s.reward) {
            if (Text* t = b->GetComponentInChildren<Text>()) t->alignment = TextAnchor::MiddleLeft;
            CreateText(b->gameObject(), "Reward", s.reward, style::buttonLabel, Place::Fill(16, 8, 20, 8), TextAnchor::MiddleRight, style::gold)
                ->fontSize = 36;
        }
        b->onClick.AddListener([r, a = s.action] { (r->*a)(); });
        r->*s.field = b;
    }
    Button* watch = CreateButton(root, "Button_Watch", "WATCH A VIDEO  +1000",
                                 Place::At({0.5f, 0.0f}, {230, 40}, {420, 100}, {0.5f, 0.0f}), true);
    watch->onClick.AddListener([r] { r->Reward_Video(); });
    r->Button_Watch = watch;
    return r;
}

game::ImageDownload* BuildPromotionButton(GameObject& parent, const Place& place) {
    InstallOutreachServices();
    Button* button = CreateButton(parent, "DownloadButton", "", place);
    GameObject& root = button->gameObject();
    Image* bg = root.GetComponent<Image>();
    // The picture fills the button once it has arrived; until then the placeholder label shows.
    Image* picture = CreateImage(root, "DownloadButtonImage", Place::Fill(6, 6, 6, 6), Color::clear());
    picture->shape = ShapeKind::RoundedRect;
    picture->cornerRadius = style::radiusButton - 4.0f;
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    Text* label = CreateText(root, "publisherText", "MORE GAMES", style::buttonLabel, Place::Fill(12, 8, 12, 8));
    Image* light = CreateImage(root, "ImageLight", Place::Fill(-8, -8, -8, -8), Color::clear());
    light->shape = ShapeKind::RoundedRect;
    light->cornerRadius = style::radiusButton + 8.0f;
    light->strokeWidth = 4.0f;
    light->strokeColor = style::gold;
    light->raycastTarget = false;
    game::ImageDownload* promo = root.AddComponent<game::ImageDownload>();
    promo->devInfo = game::DeveloperInfo::Shared();
    promo->DownloadButton = &root;
    promo->DownloadButtonImage = picture;
    promo->publisherText = label;
    promo->ImageLight = &light->gameObject();
    button->targetGraphic = Ref<Graphic>(bg);
    button->onClick.AddListener([promo] { promo->ButtonClick(); });
    return promo;
}

void WireAdButton(Button& button, AdAction action) {
    button.onClick.AddListener([action] {
        game::Ads* ads = game::Ads::GetInstance();
        if (ads == nullptr) return;
        switch (action) {
            case AdAction::PrivacyOptions: ads->OpenPrivacyOptions(); break;
            case AdAction::AdInspector: ads->OpenAdInspector(); break;
            case AdAction::RewardedVideo: ads->RewardedShowAd(); break;
            case AdAction::Interstitial: ads->InterstitialShowAd(); break;
            case AdAction::BannerShow: ads->BannerShowAd(); break;
            case AdAction::BannerHide: ads->BannerHideAd(); break;
        }
    });
}

}  // namespace lap::outreach
