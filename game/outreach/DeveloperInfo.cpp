/*
 * Turns the developer settings file into a DeveloperInfo and keeps one shared copy for the
 * process. Load and Parse differ only in where the text comes from: both pass the parsed tree to
 * readFields, which checks each member and stops at the first error. The result is all or nothing,
 * because on an error the partly filled object is dropped and plain defaults are returned with a
 * message. Shared loads on first use and caches under a mutex, and Reload empties that cache. The
 * link methods hand their address to the platform's link opener.
 */
#include "game/outreach/DeveloperInfo.h"

#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/services/ServicesSystem.h"
#include "platform/services/SettingsFile.h"

#include <mutex>

namespace lap::game {

namespace {

using StringField = std::string DeveloperInfo::*;

// Pairs a name in the file with a pointer to member, so one loop in readFields can check and store
// every plain string setting. A new string setting needs only a row in the table below.
struct NamedField {
    std::string_view name;
    StringField field;
};

// Every string field by its name in the file (declaration order).
constexpr NamedField kStringFields[] = {
    {"AndroidDeveloperLinkURL", &DeveloperInfo::AndroidDeveloperLinkURL},
    {"AndroidDeveloperName", &DeveloperInfo::AndroidDeveloperName},
    {"AndroidAppLinkURL", &DeveloperInfo::AndroidAppLinkURL},
    {"AndroidGamePackageName", &DeveloperInfo::AndroidGamePackageName},
    {"iOSDeveloperLinkURL", &DeveloperInfo::iOSDeveloperLinkURL},
    {"iOSDeveloperName", &DeveloperInfo::iOSDeveloperName},
    {"iOSAppLinkURL", &DeveloperInfo::iOSAppLinkURL},
    {"iOSGamePackageName", &DeveloperInfo::iOSGamePackageName},
    {"PrivacyPolicyLinkURL", &DeveloperInfo::PrivacyPolicyLinkURL},
    {"fallbackAdsAndroid", &DeveloperInfo::fallbackAdsAndroid},
    {"fallbackAdsIOS", &DeveloperInfo::fallbackAdsIOS},
    {"appIdAndroid", &DeveloperInfo::appIdAndroid},
    {"adAndroidBanner", &DeveloperInfo::adAndroidBanner},
    {"adAndroidInterstitial", &DeveloperInfo::adAndroidInterstitial},
    {"adAndroidRewarded", &DeveloperInfo::adAndroidRewarded},
    {"appIdIOS", &DeveloperInfo::appIdIOS},
    {"adIOSBanner", &DeveloperInfo::adIOSBanner},
    {"adIOSInterstitial", &DeveloperInfo::adIOSInterstitial},
    {"adIOSRewarded", &DeveloperInfo::adIOSRewarded},
    {"androidBitlyLink", &DeveloperInfo::androidBitlyLink},
    {"androidBitlyImage", &DeveloperInfo::androidBitlyImage},
    {"IOSBitlyLink", &DeveloperInfo::IOSBitlyLink},
    {"IOSBitlyImage", &DeveloperInfo::IOSBitlyImage},
};

// `what` serves only the log line, telling which link was asked for when there is no opener.
void open(const std::string& url, const char* what) {
    LinkOpener* links = Services::links();
    if (links == nullptr) {
        Log::Warn("{}: no link opener in this build; not opening '{}'", what, url);
        return;
    }
    links->Open(url);  // the opener refuses and logs anything but its allowed schemes
}

std::string wrongType(std::string_view field, const char* want, const SettingsValue& v) {
    return "field \"" + std::string(field) + "\" must be " + want + ", not " + v.typeName();
}

// Reads the file's members into `d`; returns an error text naming the field, or "".
std::string readFields(const SettingsValue& root, DeveloperInfo& d) {
    // Members are written into `d` as they are read, so after an error `d` holds a mix of file
    // values and defaults. Callers must discard it then.
    if (!root.isObject()) return "the top level must be an object, not " + std::string(root.typeName());
    for (const auto& [name, value] : root.members) {
        bool known = false;
        for (const NamedField& f : kStringFields) {
            if (f.name != name) continue;
            if (!value.isString()) return wrongType(name, "a string", value);
            d.*f.field = value.string;
            known = true;
            break;
        }
        // The break above leaves only the table loop; this skips the names handled one by one
        // below, which would otherwise end in the unknown field error.
        if (known) continue;
        if (name == "bannerPosition") {
            // Accepts the name or its number. The cast below is valid because the test admits only
            // 0 and 1, the values of Bottom and Top.
            if (value.isString() && (value.string == "Top" || value.string == "Bottom"))
                d.bannerPosition = value.string == "Top" ? DeveloperInfo::BannerPosition::Top : DeveloperInfo::BannerPosition::Bottom;
            else if (value.isInteger() && (value.integer == 0 || value.integer == 1))
                d.bannerPosition = static_cast<DeveloperInfo::BannerPosition>(value.integer);
            else
                return "field \"bannerPosition\" must be \"Top\", \"Bottom\", 1 or 0";
        } else if (name == "RewardItems") {
            if (!value.isObject()) return wrongType("RewardItems", "an object", value);
            for (const auto& [k, v] : value.members) {
                // Picks the destination first, so the three links share one type check and one
                // assignment.
                std::string* target = k == "FacebookLink"  ? &d.rewardLinks.FacebookLink
                                      : k == "YoutubeLink" ? &d.rewardLinks.YoutubeLink
                                      : k == "TwitterLink" ? &d.rewardLinks.TwitterLink
                                                           : nullptr;
                if (target == nullptr) return "unknown field \"RewardItems." + k + "\"";
                if (!v.isString()) return wrongType("RewardItems." + k, "a string", v);
                *target = v.string;
            }
        } else if (name == "adBreaks") {
            if (!value.isObject()) return wrongType("adBreaks", "an object", value);
            for (const auto& [k, v] : value.members) {
                if (k == "bannerScenes") {
                    if (!v.isArray()) return wrongType("adBreaks.bannerScenes", "an array of scene numbers", v);
                    // The file's list replaces the default scenes instead of adding to them. An
                    // empty array therefore leaves no banner scene, and AdBreaks then hides the
                    // banner everywhere.
                    d.adBreaks.bannerScenes.clear();
                    for (const SettingsValue& e : v.items) {
                        // The range is checked before the cast to int, so the narrowing cannot
                        // change the value.
                        if (!e.isInteger() || e.integer < 0 || e.integer > 1000)
                            return "field \"adBreaks.bannerScenes\" must hold scene numbers from 0 to 1000";
                        d.adBreaks.bannerScenes.push_back(static_cast<int>(e.integer));
                    }
                } else if (k == "interstitialOnReturnToMenu") {
                    if (!v.isBool()) return wrongType("adBreaks.interstitialOnReturnToMenu", "true or false", v);
                    d.adBreaks.interstitialOnReturnToMenu = v.boolean;
                } else if (k == "interstitialAfterFirstRace") {
                    if (!v.isBool()) return wrongType("adBreaks.interstitialAfterFirstRace", "true or false", v);
                    d.adBreaks.interstitialAfterFirstRace = v.boolean;
                } else if (k == "interstitialEveryRaces") {
                    // With 1, every return from a race meets the race limit, leaving the time
                    // limit and the two switches to decide.
                    if (!v.isInteger() || v.integer < 1 || v.integer > 1000)
                        return "field \"adBreaks.interstitialEveryRaces\" must be a whole number of races from 1 to 1000";
                    d.adBreaks.interstitialEveryRaces = static_cast<int>(v.integer);
                } else if (k == "interstitialMinSeconds") {
                    // Written as !(number >= 0.0) because every comparison with NaN is false: this
                    // form rejects NaN, while number < 0.0 would let it through. Zero is allowed
                    // and turns the time limit off.
                    if (!v.isNumber() || !(v.number >= 0.0) || v.number > 86400.0)
                        return "field \"adBreaks.interstitialMinSeconds\" must be a number of seconds from 0 to 86400";
                    d.adBreaks.interstitialMinSeconds = static_cast<float>(v.number);
                } else {
                    return "unknown field \"adBreaks." + k + "\"";
                }
            }
        } else {
            // An unknown name fails the whole file, so a misspelt setting is reported instead of
            // silently keeping its default.
            return "unknown field \"" + name + "\"";
        }
    }
    return {};
}

// Guards gShared, which is null until the first Shared call and again after Reload.
std::mutex gSharedMutex;
std::shared_ptr<const DeveloperInfo> gShared;

}  // namespace

void DeveloperInfo::Rate() const { open(RateLink(), "rate"); }
void DeveloperInfo::More() const { open(MoreLink(), "more games"); }
void DeveloperInfo::PrivacyPolicy() const { open(PrivacyPolicyLinkURL, "privacy policy"); }

std::filesystem::path DeveloperInfo::DefaultFile() { return GameDataDir() / "config" / "developer.json"; }

// Every path returns a non-null info; a failure shows only in the error text. The defaults come
// from a newly made object, never from the one readFields was filling.
DeveloperInfo::Loaded DeveloperInfo::Load(const std::filesystem::path& file) {
    const SettingsLoad s = ReadSettingsFile(file);
    if (!s.ok()) return {std::make_shared<const DeveloperInfo>(), "developer settings: " + s.error + "; using the defaults"};
    auto d = std::make_shared<DeveloperInfo>();
    if (std::string e = readFields(s.root, *d); !e.empty())
        return {std::make_shared<const DeveloperInfo>(), "developer settings '" + file.string() + "': " + e + "; using the defaults"};
    return {std::move(d), {}};
}

// Follows the same steps as Load for text already in memory; fileForMessages only labels the error
// texts. Neither function touches the shared copy.
DeveloperInfo::Loaded DeveloperInfo::Parse(std::string_view json, std::string_view fileForMessages) {
    const SettingsLoad s = ParseSettings(json, fileForMessages);
    if (!s.ok()) return {std::make_shared<const DeveloperInfo>(), "developer settings: " + s.error + "; using the defaults"};
    auto d = std::make_shared<DeveloperInfo>();
    if (std::string e = readFields(s.root, *d); !e.empty())
        return {std::make_shared<const DeveloperInfo>(),
                "developer settings '" + std::string(fileForMessages) + "': " + e + "; using the defaults"};
    return {std::move(d), {}};
}

std::shared_ptr<const DeveloperInfo> DeveloperInfo::Shared() {
    // Held during the load as well, so threads that arrive together on first use wait and get the
    // same object, with the file read once.
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        Loaded l = Load(DefaultFile());
        // Defaults from a failed load are cached like any other result, so the warning is logged
        // once and the file is not tried again until Reload.
        if (!l.ok()) Log::Warn("{}", l.error);
        gShared = std::move(l.info);
    }
    return gShared;
}

// Only drops the cached pointer; the file is read again at the next Shared call. Holders of the
// earlier object, such as an Ads with its devInfo set, keep it alive and go on seeing its old
// values until they ask again.
void DeveloperInfo::Reload() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

}  // namespace lap::game
