#pragma once
// HouseAds: the game's own advertising network. It serves the game's promotional creatives
// (data/ads, read by content/outreach) through the three service interfaces the game's Ads
// manager drives:
//   - sdk():      the main ads service (banner views, interstitial and rewarded ads by unit id);
//   - fallback(): a second instance with its own named placements (HouseAdsConfig::fallbackPlacements);
//   - consent():  the consent manager, whose answer is kept in the preference store under
//                 kConsentKey (1 personalised, 2 not personalised; absent: not asked yet).
// Nothing is downloaded: creatives are local data, drawn procedurally by our UI.
//
// This class is the model: what is on screen and the rules of every ad's life. The views
// (content/outreach) read the state below every frame and report the player's presses back
// (CloseFullScreen, ClickBanner, AnswerConsent, ...). Time comes from the clock given at
// construction (default: the current Engine's unscaled time, so ads run while the game is paused
// at time scale 0); Tick() applies it and runs from every front end's DeliverEvents().
//
// Rules:
//   - Loads wait until their service has started (consent first, see Ads). A load completes
//     loadSeconds later with the next creative of its format (round robin), or fails with NoFill
//     when no creative has that format, or InvalidRequest for an empty unit id or unknown placement.
//   - One full-screen ad at a time: showing another while one is up fails (AnotherAdShowing /
//     AlreadyShowing). An ad handle is shown once.
//   - Interstitial: the close button appears interstitialCloseSeconds after opening.
//   - Rewarded: a countdown of the creative's videoSeconds; the close button is there from the
//     start, but closing before the end skips the reward. At the end the reward is granted once
//     (queued before the close). The fallback reports Completed or Skipped when it closes.
//   - A click on a banner or the call-to-action opens the creative's link through the link opener
//     (only a checked http(s) link; see UrlCheck.h) and reports the click.
//   - A link "game:<place>" is one of the game's own screens (the house ads promote the game
//     itself): a click hands <place> to the game-link handler instead of a browser, and a
//     full-screen ad that may close by then (an interstitial whose close button is up, a rewarded
//     ad that has paid) closes, so the player lands where its button said.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/services/AdsSdk.h"
#include "platform/services/ConsentManager.h"
#include "platform/services/FallbackAds.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lap {

// One promotional creative (all texts UTF-8; colours for the procedural art).
struct HouseCreative {
    std::string id;
    std::vector<AdFormat> formats;  // which formats it can fill
    std::string headline;
    std::string body;
    std::string callToAction;
    Color background = Color::Hex(0x141B34);
    Color backgroundEnd = Color::Hex(0x0B1020);
    Color accent = Color::Hex(0xFF6A1F);
    Color ink = Color::Hex(0xF4F6FC);
    std::string pattern = "stripes";  // "stripes", "chevrons", "rings", "checker"
    std::string link;                 // http(s) (CheckHttpLink) or "game:<place>"; may be empty
    float videoSeconds = 15.0f;       // rewarded: length of the promotion

    bool serves(AdFormat f) const;
};

struct HousePlacement {
    std::string id;
    AdFormat format = AdFormat::Interstitial;
};

struct HouseAdsConfig {
    std::vector<HouseCreative> creatives;
    std::vector<HousePlacement> fallbackPlacements;
    float loadSeconds = 0.25f;              // simulated time a load takes
    float interstitialCloseSeconds = 2.0f;  // until the interstitial's close button appears
    AdReward reward{10.0, "coins"};         // what a finished rewarded ad reports
    bool consentRequired = true;            // false: ads need no consent (NotRequired)
    int bannerHeight = 120;                 // reference px of an adaptive full-width banner

    // A small set the game can always serve: used when data/ads cannot be read.
    static HouseAdsConfig BuiltIn();
};

class HouseAds {
public:
    using Clock = std::function<double()>;
    static constexpr std::string_view kConsentKey = "ads:consent";
    static constexpr std::string_view kGameLinkScheme = "game:";
    // Takes the <place> of a clicked "game:<place>" link; called on the main thread from the click.
    using GameLinkHandler = std::function<void(std::string_view place)>;

    explicit HouseAds(HouseAdsConfig config, Clock clock = {});
    ~HouseAds();  // uninstalls itself from Services when installed
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    AdsSdk& sdk();
    FallbackAdsService& fallback();
    ConsentManager& consent();
    // Makes the three the current Services::ads(), consent() and fallbackAds().
    void Install();
    void Uninstall();
    const HouseAdsConfig& config() const { return config_; }
    // Where "game:" links go (none: such a click only reports the click).
    void SetGameLinkHandler(GameLinkHandler handler) { gameLinks_ = std::move(handler); }

    // --- what the views show -------------------------------------------------------------------
    struct BannerState {
        int id = 0;
        std::string adUnitId;
        AdPosition position = AdPosition::Top;
        AdSize size;
        const HouseCreative* creative = nullptr;  // set once loaded
        bool visible = false;                     // Show() called and not hidden
        bool personalised = false;
    };
    // Live (not destroyed) banner views in creation order.
    const std::vector<BannerState>& banners() const { return banners_; }
    // The banner that should be on screen: the newest live view that is loaded and visible.
    const BannerState* shownBanner() const;

    struct FullScreenState {
        int id = 0;
        AdFormat format = AdFormat::Interstitial;
        const HouseCreative* creative = nullptr;
        bool fromFallback = false;
        std::string placementOrUnit;
        double openedAt = 0.0;
        float elapsed = 0.0f;      // seconds since it opened
        float duration = 0.0f;     // rewarded: the countdown; interstitial: until close appears
        bool rewardGranted = false;
        bool canClose = false;
        float secondsLeft() const { return elapsed >= duration ? 0.0f : duration - elapsed; }
    };
    // The full-screen ad on screen, or null.
    const FullScreenState* fullScreen() const { return fullScreen_ ? &*fullScreen_ : nullptr; }

    bool consentFormOpen() const { return consentFormOpen_; }
    bool privacyFormOpen() const { return privacyFormOpen_; }
    bool inspectorOpen() const { return inspectorOpen_; }
    // One line per ad unit / placement with its state, for the inspector view.
    std::vector<std::string> InspectorLines() const;

    // --- what the views report -----------------------------------------------------------------
    void AnswerConsent(bool personalised);
    // nullopt: closed without a change.
    void AnswerPrivacyForm(std::optional<bool> personalised);
    // The close / skip button of the full-screen ad (ignored while canClose is false).
    void CloseFullScreen();
    void ClickFullScreen();
    void ClickBanner(int id);
    void CloseInspector();

    // --- time ----------------------------------------------------------------------------------
    void Tick();
    double now() const;

    // Counters for diagnostics and tests.
    int loadsStarted() const { return loadsStarted_; }
    int impressions() const { return impressions_; }

private:
    class Sdk;
    class Fallback;
    class Consent;
    class Banner;
    class Interstitial;
    class Rewarded;
    struct PendingLoad;
    struct Session;
    friend class Sdk;
    friend class Fallback;
    friend class Consent;
    friend class Banner;
    friend class Interstitial;
    friend class Rewarded;

    const HouseCreative* nextCreative(AdFormat format);
    void post(AdOwnerToken owner, std::function<void()> event);
    int deliver();
    // Opens the creative's link; true when it was a game link that reached the handler.
    bool openLink(const HouseCreative* creative) const;
    BannerState* bannerState(int id);
    void destroyBanner(int id);
    void completeLoad(PendingLoad& load);
    void startService(bool fallback);
    void openSession(Session session);
    void endSession();
    void storeChoice(ConsentChoice c);
    ConsentChoice storedChoice() const;
    bool personalised() const { return storedChoice() == ConsentChoice::Personalised; }
    std::string nextResponseId();
    bool sdkStarted() const;
    void bannerShown(const BannerState& state);

    HouseAdsConfig config_;
    Clock clock_;
    GameLinkHandler gameLinks_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // handles watch it: a dead network is ignored
    std::unique_ptr<Sdk> sdk_;
    std::unique_ptr<Fallback> fallback_;
    std::unique_ptr<Consent> consent_;
    AdEventQueue queue_;
    std::vector<BannerState> banners_;
    std::vector<std::weak_ptr<Banner>> bannerHandles_;  // parallel to banners_
    std::optional<FullScreenState> fullScreen_;
    std::unique_ptr<Session> session_;
    std::vector<std::unique_ptr<PendingLoad>> pending_;
    bool consentFormOpen_ = false;
    bool privacyFormOpen_ = false;
    bool inspectorOpen_ = false;
    bool consentGathered_ = false;
    std::vector<std::pair<AdOwnerToken, ConsentCallback>> consentWaiters_;
    std::vector<std::pair<AdOwnerToken, ConsentCallback>> privacyWaiters_;
    size_t nextOfFormat_[3] = {0, 0, 0};
    int nextId_ = 1;
    int loadsStarted_ = 0;
    int impressions_ = 0;
    bool installed_ = false;
};

}  // namespace lap
