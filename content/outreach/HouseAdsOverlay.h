#pragma once
// HouseAdsOverlay: the views of the house-ads network and of the local achievements, on one
// screen canvas (sorting order outreach::kOverlayOrder) in the kept scene, so they stay up across
// scene loads. It mirrors the models every frame (LateUpdate) and reports presses back to them:
//
//   "BannerAd"        the banner strip at the top or bottom edge (a press opens the creative)
//   "AdFullScreen"    interstitial / rewarded: procedural art, headline, call to action
//                     ("AdCallToAction"), the countdown ring, "AdCloseButton" (SKIP before a
//                     rewarded video ends, CLOSE after; an interstitial's appears after its delay)
//   "ConsentForm"     first-run consent: "ConsentAccept" (tailored ads), "ConsentRefuse"
//   "PrivacyForm"     change the answer: "PrivacyTailor", "PrivacyNoTailor", "PrivacyClose"
//   "AdInspector"     the ad units and their state: "InspectorClose"
//   "AchievementsView" trophies or ranking from the saved progress: "AchievementsClose"
//
// Full-screen views and forms cover the whole screen with a scrim that takes every touch, and
// keep keyboard/gamepad focus inside (they open on their primary button). The back key closes
// what can be closed (a rewarded video is skipped; the consent form must be answered); while any
// of them is up Services::screenCovered() is true, so the game leaves the key alone. Texts change only when
// the shown value changes, so a steady frame allocates nothing. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <string>
#include <string_view>
#include <vector>

namespace lap {
class Engine;
class GameObject;
class HouseAds;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace lap

namespace lap::game {
class LocalAchievements;
}

namespace lap::outreach {

using game::LocalAchievements;

class HouseAdsOverlay : public Behaviour {
public:
    // A new overlay canvas in the engine's kept scene, showing `house` and `achievements`
    // (either may be null). The models must outlive it (OutreachSystem owns them).
    static HouseAdsOverlay* Create(Engine& engine, HouseAds* house, LocalAchievements* achievements);

    HouseAds* house = nullptr;
    LocalAchievements* achievements = nullptr;

    void LateUpdate() override;
    void OnDestroy() override;
    // Mirrors the models now (tests call it after changing a model outside a frame).
    void Sync();

    // Pieces, for tests and diagnostics.
    GameObject* banner() const { return banner_.get(); }
    GameObject* fullScreen() const { return full_.get(); }
    GameObject* consentForm() const { return consent_.get(); }
    GameObject* privacyForm() const { return privacy_.get(); }
    GameObject* inspector() const { return inspector_.get(); }
    GameObject* achievementsView() const { return achievementsView_.get(); }
    const std::string& countdownText() const { return countdownShown_; }
    // The rows of the trophies / ranking view as text ("\u2713  TITLE    detail" per line).
    const std::string& achievementsText() const { return achievementsText_; }

private:
    friend struct OverlayBuilder;
    void syncBanner();
    void syncFullScreen();
    void syncForms();
    void syncAchievements();
    void animateArt(const std::string& pattern, float t);
    static void setText(ui::Text* t, std::string_view s);

    Ref<GameObject> banner_, full_, consent_, privacy_, inspector_, achievementsView_;
    // Banner parts.
    Ref<ui::Image> bannerBg_, bannerCta_, bannerRule_;
    Ref<ui::Text> bannerHeadline_, bannerBody_, bannerCtaText_;
    int bannerShownId_ = -1;
    int bannerPosition_ = -1;
    // Full-screen parts.
    Ref<ui::Image> cardBg_, ctaBg_, ring_, progress_;
    Ref<ui::Text> headline_, body_, ctaText_, countdown_, rewardNote_, closeText_;
    Ref<ui::Button> close_, cta_;
    bool focusPending_ = false;
    Ref<GameObject> art_;
    std::vector<Ref<ui::Image>> glow_;
    std::vector<Ref<ui::Image>> artPieces_;
    int fullShownId_ = -1;
    std::string artPattern_;
    std::string countdownShown_;
    int countdownWhole_ = -1;
    // Forms.
    Ref<ui::Text> privacyStatus_, inspectorText_, achievementsTitle_;
    struct Row {
        Ref<GameObject> row;
        Ref<ui::Text> mark, title, detail;
    };
    std::vector<Row> rows_;
    std::string achievementsText_;
    Ref<ui::Button> consentAccept_, privacyClose_, inspectorClose_, achievementsClose_;
    bool consentWasOpen_ = false, privacyWasOpen_ = false, inspectorWasOpen_ = false;
    int achievementsViewShown_ = 0;
};

}  // namespace lap::outreach
