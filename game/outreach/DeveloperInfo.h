#pragma once
// DeveloperInfo: the configuration shared by the menu, the Ads manager, the reward buttons and
// the promotion button - store and privacy links, advertising ids, the banner position and the
// promotion addresses. It is a settings file, data/config/developer.json: one JSON object whose
// members are the fields below by name (all strings except "bannerPosition", which is "Top" or
// "Bottom" or the number 1 or 0). No link or id is built into the code: a missing field keeps the
// default listed here, which holds no real id. A file that is missing, is not JSON, or has a field
// of the wrong type or an unknown field gives a clear log line (file and field) and the defaults
// for the whole file; the game keeps running.
//
// The file may also hold "RewardItems" (the three social links of the reward buttons) and
// "adBreaks" (where the kept Ads object shows its banner and interstitials); see RewardLinks and
// AdBreakSettings.
//
// Actions open links through the platform's link opener (Services::links()), which hands on only
// http, https and the configured store scheme, without checking the result (failures are logged
// by the opener). Links are joined by plain concatenation: a prefix ending in "?id=" and an id.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lap::game {

class DeveloperInfo {
public:
    enum class BannerPosition : int32_t { Bottom = 0, Top = 1 };

    // Fields in declaration order, with their defaults.
    std::string AndroidDeveloperLinkURL = "https://store.example.com/store/apps/dev?id=";
    std::string AndroidDeveloperName = "";
    std::string AndroidAppLinkURL = "https://store.example.com/store/apps/details?id=";
    std::string AndroidGamePackageName = "";
    std::string iOSDeveloperLinkURL = "store-app://store.example.com/developer/id";
    std::string iOSDeveloperName = "";
    std::string iOSAppLinkURL = "https://store.example.com/app/id";
    std::string iOSGamePackageName = "";
    std::string PrivacyPolicyLinkURL = "";
    std::string fallbackAdsAndroid = "";
    std::string fallbackAdsIOS = "";
    BannerPosition bannerPosition = BannerPosition::Top;
    std::string appIdAndroid = "INSERT_ANDROID_APP_ID";
    std::string adAndroidBanner = "INSERT_ANDROID_BANNER_AD_UNIT_ID";
    std::string adAndroidInterstitial = "INSERT_ANDROID_INTERSTITIAL_AD_UNIT_ID";
    std::string adAndroidRewarded = "INSERT_ANDROID_REWARDED_AD_UNIT_ID";
    std::string appIdIOS = "INSERT_IOS_APP_ID";
    std::string adIOSBanner = "INSERT_IOS_BANNER_AD_UNIT_ID";
    std::string adIOSInterstitial = "INSERT_IOS_INTERSTITIAL_AD_UNIT_ID";
    std::string adIOSRewarded = "INSERT_IOS_REWARDED_AD_UNIT_ID";
    std::string androidBitlyLink = "";
    std::string androidBitlyImage = "";
    std::string IOSBitlyLink = "";
    std::string IOSBitlyImage = "";

    // The reward buttons' social links ("RewardItems" in the file).
    struct RewardLinks {
        std::string FacebookLink;
        std::string YoutubeLink;
        std::string TwitterLink;
    };
    RewardLinks rewardLinks;

    // Where the kept Ads object shows ads ("adBreaks" in the file):
    //   "bannerScenes": build indices where the banner may show (others hide it; default [1], the menu);
    //   "interstitialOnReturnToMenu": an interstitial may show when the menu loads after a race
    //     (default true), within the cap below;
    //   "interstitialEveryRaces": at most one interstitial in this many races (default 3);
    //   "interstitialMinSeconds": never two within this many seconds, nor one sooner after the
    //     launch (default 180);
    //   "interstitialAfterFirstRace": whether the first race of a launch may end in one (default false).
    struct AdBreakSettings {
        std::vector<int> bannerScenes{1};
        bool interstitialOnReturnToMenu = true;
        int interstitialEveryRaces = 3;
        float interstitialMinSeconds = 180.0f;
        bool interstitialAfterFirstRace = false;
    };
    AdBreakSettings adBreaks;

    // ---- actions -----------------------------------------------------------------------------
    // Opens AndroidAppLinkURL + AndroidGamePackageName (the game's store page).
    void Rate() const;
    // Opens AndroidDeveloperLinkURL + AndroidDeveloperName (the developer's store page).
    void More() const;
    // Opens PrivacyPolicyLinkURL.
    void PrivacyPolicy() const;
    // Does nothing (kept for a scene binding).
    void Share() const {}

    std::string RateLink() const { return AndroidAppLinkURL + AndroidGamePackageName; }
    std::string MoreLink() const { return AndroidDeveloperLinkURL + AndroidDeveloperName; }

    // ---- loading -----------------------------------------------------------------------------
    struct Loaded;
    // Reads a settings file; never throws. On any fault: the defaults and an error naming the file
    // and the field.
    static Loaded Load(const std::filesystem::path& file);
    static Loaded Parse(std::string_view json, std::string_view fileForMessages);
    // data/config/developer.json of the game's data folder.
    static std::filesystem::path DefaultFile();
    // The game's configuration: DefaultFile() read on first use (a fault is logged once as a
    // warning), then shared by every scene. Reload() reads the file again on the next Shared().
    static std::shared_ptr<const DeveloperInfo> Shared();
    static void Reload();
};

struct DeveloperInfo::Loaded {
    std::shared_ptr<const DeveloperInfo> info;  // never null
    std::string error;                          // empty when the file was used as it stands
    bool ok() const { return error.empty(); }
};

}  // namespace lap::game
