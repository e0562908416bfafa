#pragma once
// Values shared by the advertising services (the ads SDK, its consent manager and the fallback
// ads service): formats, errors, response information, paid values, rewards, positions, sizes and
// the per-ad event slots the game fills in.
//
// Events: every handle carries the life token of the object that listens to it (`owner`, usually
// the game component's Object::lifeToken()). A service queues each event and hands it over on the
// main thread, between frames, in its DeliverEvents() (ServicesSystem calls it at the start of
// every frame); an event whose owner is gone (or was never set) is dropped, so a callback never
// runs into a destroyed object. Nothing is ever called back from inside the call that caused it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lap {

using AdOwnerToken = std::weak_ptr<void>;

enum class AdFormat : uint8_t { Banner = 0, Interstitial = 1, Rewarded = 2 };
// "banner", "interstitial", "rewarded".
const char* AdFormatName(AdFormat format);
// By name; false for an unknown name.
bool AdFormatFromName(const std::string& name, AdFormat* out);

// Error codes of load and show failures.
namespace AdErrorCode {
inline constexpr int InternalError = 0;
inline constexpr int InvalidRequest = 1;    // empty or unknown ad unit / placement
inline constexpr int NetworkError = 2;
inline constexpr int NoFill = 3;            // nothing to serve for this format
inline constexpr int NotInitialized = 4;    // the service was never started, or its start failed
inline constexpr int AlreadyUsed = 5;       // a full-screen ad is shown once
inline constexpr int AnotherAdShowing = 6;  // a full-screen ad is already on screen
inline constexpr int Destroyed = 7;         // the handle was destroyed
}  // namespace AdErrorCode

struct AdError {
    int code = AdErrorCode::InternalError;
    std::string message;
    // "code 3: nothing to serve" (what the game writes to its log).
    std::string ToString() const;
};

// What served an ad, for the log.
struct ResponseInfo {
    std::string network;     // e.g. "house"
    std::string responseId;  // unique per load
    std::string creativeId;
    // "network: house, response: r7, creative: promo-night-run"
    std::string ToString() const;
};

// An ad's paid value as the service reports it: micros of `currencyCode`.
struct AdValue {
    int64_t value = 0;
    std::string currencyCode;
};

// What a completed rewarded ad grants, as the service reports it (the game credits its own fixed
// reward whatever this says).
struct AdReward {
    double amount = 0.0;
    std::string type;
};

// A request carries no targeting; personalisation follows the consent manager's answer.
struct AdRequest {
    std::vector<std::string> keywords;
};

enum class AdPosition : uint8_t { Bottom = 0, Top = 1 };
const char* AdPositionName(AdPosition position);

// A banner size in reference pixels of the 1920x1080 UI canvas. fullWidth: as wide as the screen
// in the current orientation, height chosen by the service for that width (an anchored adaptive
// banner).
struct AdSize {
    int width = 0;
    int height = 0;
    bool fullWidth = false;
    static AdSize AnchoredAdaptiveFullWidth() { return {0, 0, true}; }
};

// Event slots of a banner view. Set them (and owner) before LoadAd.
struct BannerEvents {
    AdOwnerToken owner;
    std::function<void()> OnBannerAdLoaded;
    std::function<void(const AdError&)> OnBannerAdLoadFailed;
    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
};

// Event slots of an interstitial or rewarded ad. Set them (and owner) before Show.
struct FullScreenEvents {
    AdOwnerToken owner;
    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;
};

// A main-thread event queue with owner tokens, for service implementations.
class AdEventQueue {
public:
    void Post(AdOwnerToken owner, std::function<void()> event);
    // Runs the queued events of live owners in posting order. Events posted while this runs wait
    // for the next call. Returns how many ran.
    int Deliver();
    size_t size() const { return events_.size(); }
    void Clear() { events_.clear(); }

private:
    struct Entry {
        AdOwnerToken owner;
        std::function<void()> event;
    };
    std::vector<Entry> events_;
};

}  // namespace lap
