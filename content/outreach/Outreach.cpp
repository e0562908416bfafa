/*
 * Makes sure the engine has its outreach services, then builds the pieces that rely on them: the
 * Ads object, the reward panel and the promotion button. Each of these builders installs first, so
 * the services are in place before its component is added. They then create the graphics, store
 * them in the component's fields and add press listeners that call back into that component, all
 * three components sharing DeveloperInfo::Shared(). WireAdButton differs: it installs nothing and
 * finds the Ads instance when the button is pressed.
 */
#include "content/outreach/Outreach.h"

#include "content/outreach/OutreachSystem.h"
#include "game/outreach/AdBreaks.h"
#include "game/outreach/Ads.h"
#include "game/outreach/ClaimedRewardView.h"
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

// Both systems are looked up before they are added, so a repeated call finds the existing pair and
// leaves Services as it is. The installing itself happens in OutreachSystem's constructor. The
// result is null when that constructor found another ads service in place and so created no house
// network.
HouseAds* InstallOutreachServices(Engine& engine) {
    if (engine.GetSystem<ServicesSystem>() == nullptr) engine.AddSystem<ServicesSystem>();
    OutreachSystem* sys = engine.GetSystem<OutreachSystem>();
    if (sys == nullptr) sys = engine.AddSystem<OutreachSystem>(engine);
    return sys->house();
}

HouseAds* InstallOutreachServices() { return InstallOutreachServices(Engine::current()); }

// The returned pointer is the component on the object created here, even when an earlier Ads is
// the kept instance. Code that runs later should go through Ads::GetInstance(), as WireAdButton
// does.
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

// One row of the reward panel. The two member pointers name the operation a press runs and the
// RewardItems field that receives the button, so one loop can build and wire every row. An empty
// reward marks a row that pays nothing.
struct RewardButtonDef {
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
    CreateText(root, "Title", "FREE COINS", style::title, Place::At({0.5f, 1.0f}, {0, -36}, {900, 80}, {0.5f, 1.0f}));
    const RewardButtonDef defs[] = {
        {"Button_Facebook", "FOLLOW US", "+1000", &game::RewardItems::Reward_Facebook, &game::RewardItems::Button_Facebook},
        {"Button_Youtube", "SUBSCRIBE", "+1000", &game::RewardItems::Reward_Youtube, &game::RewardItems::Button_Youtube},
        {"Button_Twitter", "GET NEWS", "+1000", &game::RewardItems::Reward_Twitter, &game::RewardItems::Button_Twitter},
        {"Button_Developer", "MORE GAMES", "", &game::RewardItems::Reward_Developer_Site, &game::RewardItems::Button_Developer},
        {"Button_Rate", "RATE LAPLINE", "", &game::RewardItems::Reward_Rate, &game::RewardItems::Button_Rate},
    };
    // Two columns of one-time rows stretched over the panel's width: the action on the left, its
    // coins in a gold chip on the right. A used row dims (the button's disabled look). The video
    // button is the panel's one primary action, below.
    constexpr float kRowH = 100.0f, kGap = 20.0f, kTop = -140.0f, kEdge = 48.0f, kMid = 12.0f;
    // Integer division and remainder place the rows: i = 3 gives column 1, row 1, and the fifth
    // entry, i = 4, starts row 2 on the left with its top at -140 - 2 * 120 = -380.
    for (size_t i = 0; i < std::size(defs); ++i) {
        const RewardButtonDef& s = defs[i];
        const float col = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
        Place at;
        at.anchorMin = {col * 0.5f, 1.0f};
        at.anchorMax = {col * 0.5f + 0.5f, 1.0f};
        at.pivot = {0.5f, 1.0f};
        // The anchors span half the panel, so this width is relative to that half: 60 less than
        // it. In a panel 1040 wide, each button is 520 - 60 = 460 wide.
        at.size = {-(kEdge + kMid), kRowH};
        // Shifting by 18 towards the middle turns the 60 units into a 48 outer margin and a 12
        // inner one. At a panel width of 1040 the left button runs from 48 to 508 and the right
        // one from 532 to 992.
        at.position = {col == 0.0f ? (kEdge - kMid) * 0.5f : (kMid - kEdge) * 0.5f, kTop - row * (kRowH + kGap)};
        Button* b = CreateButton(root, s.name, "", at);
        // The right margin of 220 keeps the label off the chip: 180 for the chip, 20 for its own
        // margin and 20 between them.
        Text* label = CreateText(b->gameObject(), "Text", s.label, style::buttonLabel, Place::Fill(28, 8, 220, 8),
                                 TextAnchor::MiddleLeft);
        label->fontSize = 34;
        label->horizontalOverflow = HorizontalWrapMode::Overflow;  // shrink to fit, never wrap
        label->bestFit = true;
        label->minFontSize = 24;
        // The chip says what the reward pays, and once it is used that it was claimed (rows that
        // pay nothing show only the latter).
        Image* chip = CreateImage(b->gameObject(), "RewardChip", Place::At({1.0f, 0.5f}, {-20, 0}, {180, 60}, {1.0f, 0.5f}),
                                  *s.reward ? Color(style::gold.r, style::gold.g, style::gold.b, 0.16f) : Color::clear());
        chip->shape = ShapeKind::RoundedRect;
        chip->cornerRadius = 30.0f;
        chip->strokeWidth = *s.reward ? 2.0f : 0.0f;
        chip->strokeColor = style::gold;
        chip->raycastTarget = false;
        // Room for the longer CLAIMED inside the pill's rounded ends.
        Text* chipText = CreateText(chip->gameObject(), "Reward", s.reward, style::buttonLabel, Place::Fill(20, 4, 20, 4),
                                    TextAnchor::MiddleCenter, style::gold);
        chipText->fontSize = 32;
        chipText->bestFit = true;
        chipText->minFontSize = 20;
        auto* claimed = chip->gameObject().AddComponent<game::ClaimedRewardView>();
        claimed->button = b;
        claimed->label = chipText;
        claimed->offerText = s.reward;
        claimed->offerColor = style::gold;
        claimed->claimedColor = style::success;
        // The operation is copied into the listener because s refers to the local defs array,
        // which is gone once this function returns. A reference captured here would dangle by the
        // first press.
        b->onClick.AddListener([r, a = s.action] { (r->*a)(); });
        // The member access binds tighter than ->*, so this reads as r->*(s.field) and fills the
        // field named by the row.
        r->*s.field = b;
    }
    Button* watch = CreateButton(root, "Button_Watch", "", Place::At({0.5f, 0.0f}, {0, 44}, {640, 112}, {0.5f, 0.0f}), true);
    Text* watchLabel = CreateText(watch->gameObject(), "Text", "WATCH A VIDEO   +1000", style::buttonLabel, Place::Fill(24, 8, 24, 8),
                                  TextAnchor::MiddleCenter, style::onAccent);
    watchLabel->fontSize = 38;
    watchLabel->bestFit = true;
    watchLabel->minFontSize = 26;
    watch->autoFocus = true;
    watch->onClick.AddListener([r] { r->Reward_Video(); });
    r->Button_Watch = watch;
    return r;
}

game::ImageDownload* BuildPromotionButton(GameObject& parent, const Place& place) {
    InstallOutreachServices();
    Button* button = CreateButton(parent, "DownloadButton", "", place);
    GameObject& root = button->gameObject();
    // Fetched before the other images are created, so the button's own background can be named as
    // its target graphic below.
    Image* bg = root.GetComponent<Image>();
    // The picture fills the button once it has arrived; until then the placeholder label shows.
    Image* picture = CreateImage(root, "DownloadButtonImage", Place::Fill(6, 6, 6, 6), Color::clear());
    picture->shape = ShapeKind::RoundedRect;
    picture->cornerRadius = style::radiusButton - 4.0f;
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    Text* label = CreateText(root, "publisherText", "MORE GAMES", style::buttonLabel, Place::Fill(12, 8, 12, 8));
    // Negative margins push the frame 8 units outside the button on each side. Its corner radius
    // grows by the same 8, which keeps its curve concentric with the button's.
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
    // Keeps the button's state look on its background, not on the picture or the highlight frame
    // laid over it.
    button->targetGraphic = Ref<Graphic>(bg);
    button->onClick.AddListener([promo] { promo->ButtonClick(); });
    return promo;
}

// The instance is looked up on each press instead of being captured, so a button may be wired
// before the Ads object exists. A press while there is none does nothing.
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
