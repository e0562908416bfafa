// DeveloperInfo as a settings file: the shipped file, faults that fall back to the defaults, and
// the link actions.
#include "OutreachFixture.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace lap;
using namespace lap::game;

// Follows settings text from reading to use. Load takes a path and Parse takes text plus a name
// for messages; both hand back a Loaded with an info pointer, an error text and ok(). After a
// fault info still points at a full set of defaults, which is why the tests read it even when ok()
// is false. The actions find their link opener through the global Services slot, so a test has to
// fill that slot before calling them and empty it before its own opener goes out of scope.
TEST(DeveloperInfo, TheShippedFileIsReadAsItStands) {
    const DeveloperInfo::Loaded l = DeveloperInfo::Load(DeveloperInfo::DefaultFile());
    ASSERT_TRUE(l.ok()) << l.error;
    const DeveloperInfo& d = *l.info;
    // The settings keep the rules' values: placeholders for the ad ids, empty fallback id and
    // promotion addresses, the banner at the top.
    EXPECT_EQ(d.appIdAndroid, "INSERT_ANDROID_APP_ID");
    EXPECT_EQ(d.appIdIOS, "INSERT_IOS_APP_ID");
    EXPECT_EQ(d.fallbackAdsAndroid, "");
    EXPECT_EQ(d.androidBitlyLink, "");
    EXPECT_EQ(d.bannerPosition, DeveloperInfo::BannerPosition::Top);
    // Only the tail is checked: the prefix has to end in "id=" because the developer or package
    // name is appended straight to it.
    EXPECT_TRUE(d.AndroidDeveloperLinkURL.ends_with("/store/apps/dev?id="));
    EXPECT_TRUE(d.AndroidAppLinkURL.ends_with("/store/apps/details?id="));
    EXPECT_FALSE(d.rewardLinks.FacebookLink.empty());
    EXPECT_EQ(d.adBreaks.bannerScenes, std::vector<int>{1});
    // Every link the game opens from it passes the link opener.
    RecordingLinkOpener links;
    for (const std::string& link : {d.RateLink(), d.MoreLink(), d.PrivacyPolicyLinkURL, d.rewardLinks.FacebookLink,
                                    d.rewardLinks.YoutubeLink, d.rewardLinks.TwitterLink})
        EXPECT_TRUE(links.IsAllowed(link)) << link;
}

// The text sets only some fields, so it also shows that a partial file is accepted.
TEST(DeveloperInfo, FieldsAreReadByName) {
    const DeveloperInfo::Loaded l = DeveloperInfo::Parse(R"({
        "_note": "comments are skipped",
        "AndroidDeveloperName": "Studio",
        "AndroidGamePackageName": "org.x.y",
        "bannerPosition": "Bottom",
        "adAndroidRewarded": "unit-r",
        "RewardItems": {"YoutubeLink": "https://v.test/c"},
        "adBreaks": {"bannerScenes": [1, 2], "interstitialOnReturnToMenu": false, "interstitialEveryRaces": 5,
                     "interstitialMinSeconds": 240.5, "interstitialAfterFirstRace": true}
    })",
                                                         "dev.json");
    ASSERT_TRUE(l.ok()) << l.error;
    EXPECT_EQ(l.info->AndroidDeveloperName, "Studio");
    // The text sets no link prefix, so the expected value joins the default prefix and "Studio".
    EXPECT_EQ(l.info->MoreLink(), DeveloperInfo().AndroidDeveloperLinkURL + "Studio");
    EXPECT_EQ(l.info->bannerPosition, DeveloperInfo::BannerPosition::Bottom);
    EXPECT_EQ(l.info->adAndroidRewarded, "unit-r");
    EXPECT_EQ(l.info->adAndroidBanner, DeveloperInfo().adAndroidBanner);  // absent: the default
    EXPECT_EQ(l.info->rewardLinks.YoutubeLink, "https://v.test/c");
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(l.info->adBreaks.bannerScenes, (std::vector<int>{1, 2}));
    EXPECT_FALSE(l.info->adBreaks.interstitialOnReturnToMenu);
    EXPECT_EQ(l.info->adBreaks.interstitialEveryRaces, 5);
    EXPECT_FLOAT_EQ(l.info->adBreaks.interstitialMinSeconds, 240.5f);
    EXPECT_TRUE(l.info->adBreaks.interstitialAfterFirstRace);
    // The position may be a word or a number, with 0 for Bottom and 1 for Top. Top is also the
    // default, so the Bottom cases are the ones that prove the value is really read.
    for (const auto& [text, want] : std::vector<std::pair<std::string, DeveloperInfo::BannerPosition>>{
             {R"({"bannerPosition": "Top"})", DeveloperInfo::BannerPosition::Top},
             {R"({"bannerPosition": 0})", DeveloperInfo::BannerPosition::Bottom},
             {R"({"bannerPosition": 1})", DeveloperInfo::BannerPosition::Top}}) {
        const DeveloperInfo::Loaded p = DeveloperInfo::Parse(text, "dev.json");
        ASSERT_TRUE(p.ok()) << p.error;
        EXPECT_EQ(p.info->bannerPosition, want) << text;
    }
}

TEST(DeveloperInfo, FaultsGiveTheDefaultsAndNameTheField) {
    // mentions is a fragment searched for in the error, so the wording around it can change
    // freely.
    struct Case { const char* name; std::string text; const char* mentions; };
    // Nested fields are reported by dotted path, as in "RewardItems.Mastodon". Several values sit
    // just outside what is accepted: position 2 after 0 and 1, zero races, and 2.5 races although
    // the seconds field does take fractions.
    const Case cases[] = {
        {"not JSON", "{ nope", "not valid JSON"},
        {"top level array", "[1, 2]", "top level must be an object"},
        {"wrong type", R"({"AndroidDeveloperName": 7})", "field \"AndroidDeveloperName\" must be a string, not integer"},
        {"unknown field", R"({"AndroidDevName": "x"})", "unknown field \"AndroidDevName\""},
        {"bad position", R"({"bannerPosition": "Left"})", "field \"bannerPosition\""},
        {"position number", R"({"bannerPosition": 2})", "field \"bannerPosition\""},
        {"reward links not an object", R"({"RewardItems": "x"})", "field \"RewardItems\" must be an object"},
        {"unknown reward link", R"({"RewardItems": {"Mastodon": "https://m.test"}})", "unknown field \"RewardItems.Mastodon\""},
        {"bad scene number", R"({"adBreaks": {"bannerScenes": [1, -3]}})", "adBreaks.bannerScenes"},
        {"bad switch", R"({"adBreaks": {"interstitialOnReturnToMenu": "yes"}})", "adBreaks.interstitialOnReturnToMenu"},
        {"no races between ads", R"({"adBreaks": {"interstitialEveryRaces": 0}})", "adBreaks.interstitialEveryRaces"},
        {"races as a fraction", R"({"adBreaks": {"interstitialEveryRaces": 2.5}})", "adBreaks.interstitialEveryRaces"},
        {"negative wait", R"({"adBreaks": {"interstitialMinSeconds": -1}})", "adBreaks.interstitialMinSeconds"},
        {"first-race switch", R"({"adBreaks": {"interstitialAfterFirstRace": 1}})", "adBreaks.interstitialAfterFirstRace"},
    };
    const DeveloperInfo defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeveloperInfo::Loaded l = DeveloperInfo::Parse(c.text, "dev.json");
        EXPECT_FALSE(l.ok());
        EXPECT_NE(l.error.find(c.mentions), std::string::npos) << l.error;
        EXPECT_NE(l.error.find("dev.json"), std::string::npos) << l.error;
        // Fatal because the next checks dereference info; a null here ends the test and skips the
        // remaining cases.
        ASSERT_NE(l.info, nullptr);
        EXPECT_EQ(l.info->AndroidDeveloperName, defaults.AndroidDeveloperName);
        EXPECT_EQ(l.info->bannerPosition, DeveloperInfo::BannerPosition::Top);
        EXPECT_EQ(l.info->adBreaks.bannerScenes, defaults.adBreaks.bannerScenes);
    }
    // TempDir may already end in a slash, so the check below looks only for the tail of the path.
    const DeveloperInfo::Loaded missing = DeveloperInfo::Load(testing::TempDir() + "/no-such-dir/developer.json");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("no-such-dir/developer.json"), std::string::npos) << missing.error;
    EXPECT_EQ(missing.info->appIdAndroid, "INSERT_ANDROID_APP_ID");
}

TEST(DeveloperInfo, ActionsOpenTheJoinedLinks) {
    RecordingLinkOpener links;
    // Services is given the address of a local object, so it must be cleared before this test
    // returns.
    Services::Set(&links, nullptr, nullptr);
    DeveloperInfo d;
    d.AndroidGamePackageName = "";
    d.Rate();  // an empty package name opens the bare prefix
    d.AndroidDeveloperName = "Studio";
    d.More();
    d.PrivacyPolicyLinkURL = "https://privacy.test/p";
    d.PrivacyPolicy();
    d.Share();  // does nothing
    d.PrivacyPolicyLinkURL = "file:///etc/passwd";
    // Capture starts here, so the log check concerns the refused link alone.
    LogCapture log;
    d.PrivacyPolicy();  // refused by the opener, with a log line
    EXPECT_TRUE(log.contains("refused to open 'file:///etc/passwd'"));
    // Five calls leave three entries, in call order, which also proves that Share and the refused
    // address opened nothing.
    EXPECT_EQ(links.opened(), (std::vector<std::string>{d.AndroidAppLinkURL, d.AndroidDeveloperLinkURL + "Studio",
                                                         "https://privacy.test/p"}));
    Services::Set(nullptr, nullptr, nullptr);
    d.More();  // no opener in the build: nothing happens, nothing breaks
}

TEST(DeveloperInfo, SharedReadsTheGameFileOnce) {
    // Drops whatever an earlier test in the same process may have left loaded.
    DeveloperInfo::Reload();
    const auto a = DeveloperInfo::Shared();
    const auto b = DeveloperInfo::Shared();
    // Compares addresses, not contents: two separate reads would give equal settings in different
    // objects.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->appIdAndroid, "INSERT_ANDROID_APP_ID");
    DeveloperInfo::Reload();
    // Only a usable result is required after Reload; whether the address differs from the earlier
    // one is not checked.
    EXPECT_NE(DeveloperInfo::Shared().get(), nullptr);
}
