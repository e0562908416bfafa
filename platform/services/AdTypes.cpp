/*
 * Gives the advertising enums and values their log text, and runs the queue that holds ad events
 * back until delivery. The name functions return fixed strings and fall back to a default for a
 * value outside the enum. Post only stores an event with its owner token; a later Deliver runs the
 * stored batch in posting order.
 */
#include "platform/services/AdTypes.h"

#include "platform/services/ConsentManager.h"
#include "platform/services/FallbackAds.h"

namespace lap {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
    }
    return "banner";
}

// Compares against AdFormatName, so the two directions cannot disagree. The match is exact:
// "banner" is found, "Banner" is not. On failure *out keeps its old value.
bool AdFormatFromName(const std::string& name, AdFormat* out) {
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
        if (name == AdFormatName(f)) {
            if (out) *out = f;
            return true;
        }
    return false;
}

const char* AdPositionName(AdPosition position) { return position == AdPosition::Top ? "top" : "bottom"; }

std::string AdError::ToString() const { return "code " + std::to_string(code) + ": " + message; }

std::string ResponseInfo::ToString() const {
    return "network: " + network + ", response: " + responseId + ", creative: " + creativeId;
}

const char* ConsentStatusName(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown: return "UNKNOWN";
        case ConsentStatus::NotRequired: return "NOT_REQUIRED";
        case ConsentStatus::Required: return "REQUIRED";
        case ConsentStatus::Obtained: return "OBTAINED";
    }
    return "UNKNOWN";
}

const char* ShowCompletionStateName(ShowCompletionState s) {
    switch (s) {
        case ShowCompletionState::Skipped: return "SKIPPED";
        case ShowCompletionState::Completed: return "COMPLETED";
        case ShowCompletionState::Unknown: return "UNKNOWN";
    }
    return "UNKNOWN";
}

void AdEventQueue::Post(AdOwnerToken owner, std::function<void()> event) {
    events_.push_back({std::move(owner), std::move(event)});
}

int AdEventQueue::Deliver() {
    if (events_.empty()) return 0;
    std::vector<Entry> batch;
    // Emptying events_ first lets a callback Post without disturbing the loop below.
    batch.swap(events_);
    int ran = 0;
    // Expiry is tested just before each event runs, so an event that destroys a later event's
    // owner also silences that one.
    for (Entry& e : batch) {
        // An owner that is gone (or never set) hears nothing: the event is dropped.
        if (e.owner.expired() || !e.event) continue;
        e.event();
        ++ran;
    }
    return ran;
}

}  // namespace lap
