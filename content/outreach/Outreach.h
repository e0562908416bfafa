#pragma once
// The outreach pieces a scene builder adds: the kept Ads object, the reward panel, the promotion
// button, and the services behind them (the house-ads network with its overlay views, and the
// local achievements and leaderboard views).
//
// Menu scene (helper code in content/menu calls these while building scene 1):
//
//   outreach::InstallOutreachServices();                   // idempotent; also done by the calls below
//   outreach::AddAdsObject(scene);                          // "Ads": Ads + AdBreaks, kept across loads
//   auto* rewards = outreach::BuildRewardPanel(*panel, Place::At({0.5f, 0.5f}, {0, 0}, {1040, 560}));
//   auto* promo = outreach::BuildPromotionButton(*mainPanel, Place::At({0, 0}, {48, 48}, {360, 200}, {0, 0}));
//   outreach::WireAdButton(*privacyButton, outreach::AdAction::PrivacyOptions);
//
// Services: when Services::ads() is unset, InstallOutreachServices creates the house-ads network
// from data/ads/house_ads.json (a missing or broken file: a clear log line and a small built-in
// set) and installs it; when Services::achievements() is unset it installs the local views.
// Both belong to an EngineSystem of the current Engine and go with it. The overlay that draws the
// ads, the consent form and the privacy form is a canvas (sorting order kOverlayOrder) in the kept
// scene, created when something has to be shown.
// Main thread only, with a current Engine.
#include "platform/services/HouseAds.h"
#include "platform/ui/UiBuilder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace lap {
class Engine;
class Scene;
class GameObject;
namespace ui {
class Button;
}
}  // namespace lap

namespace lap::game {
class Ads;
class RewardItems;
class ImageDownload;
}  // namespace lap::game

namespace lap::outreach {

inline constexpr int kOverlayOrder = 1000;  // above every game canvas

// Installs the house ads and local achievements into Services (when unset) for the current
// Engine. Returns the house network when this Engine owns one (null when another ads service was
// installed, e.g. a test double).
HouseAds* InstallOutreachServices();
HouseAds* InstallOutreachServices(Engine& engine);

// Reads data/ads/house_ads.json (or `file`); never throws. On a fault: HouseAdsConfig::BuiltIn()
// and an error naming the file and the field.
struct HouseAdsLoad {
    HouseAdsConfig config;
    std::string error;  // empty when the file was used as it stands
    bool ok() const { return error.empty(); }
};
HouseAdsLoad LoadHouseAdsConfig(const std::filesystem::path& file);
HouseAdsLoad ParseHouseAdsConfig(std::string_view json, std::string_view fileForMessages);
std::filesystem::path DefaultHouseAdsFile();

// The "Ads" object: Ads (devInfo from DeveloperInfo::Shared()) and AdBreaks. The first one
// created is kept across scene loads; a later one refreshes the kept instance and removes itself.
game::Ads* AddAdsObject(Scene& scene, bool debugLog = false);

// The reward panel "RewardPanel" under `parent`: a title, the five one-time buttons
// ("Button_Facebook", "Button_Developer", "Button_Youtube", "Button_Twitter", "Button_Rate"),
// each with its reward, and "Button_Watch" (watch a video for +1000). The RewardItems component
// sits on the panel object, its buttons wired to the Reward_ operations.
game::RewardItems* BuildRewardPanel(GameObject& parent, const ui::Place& place);

// The promotion button "DownloadButton" under `parent`: a picture, the placeholder label
// "publisherText" and the highlight "ImageLight"; ImageDownload sits on the button object and its
// press calls ButtonClick.
game::ImageDownload* BuildPromotionButton(GameObject& parent, const ui::Place& place);

// Wires a button of the scene to one of the kept Ads manager's scene bindings.
enum class AdAction { PrivacyOptions, AdInspector, RewardedVideo, Interstitial, BannerShow, BannerHide };
void WireAdButton(ui::Button& button, AdAction action);

}  // namespace lap::outreach
