#pragma once
// ConsentManager: asks the player once whether ads may be personalised, remembers the answer and
// offers a privacy-options form that can change it. Ads may be requested once the player has
// answered (either way: a refusal gets ads that are not personalised) or when no consent is
// required. Main thread only; results are queued and handed over in DeliverEvents() (see
// AdTypes.h), never from inside the call.
#include "platform/services/AdTypes.h"

#include <functional>
#include <string>

namespace lap {

enum class ConsentStatus : uint8_t { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
// "UNKNOWN", "NOT_REQUIRED", "REQUIRED", "OBTAINED".
const char* ConsentStatusName(ConsentStatus status);

// The player's answer as stored.
enum class ConsentChoice : uint8_t { None = 0, Personalised = 1, NotPersonalised = 2 };

// error: null when the step completed, else what went wrong.
using ConsentCallback = std::function<void(const std::string* error)>;

class ConsentManager {
public:
    virtual ~ConsentManager() = default;

    virtual ConsentStatus status() const = 0;
    virtual ConsentChoice choice() const = 0;
    // status() is Obtained or NotRequired.
    virtual bool CanRequestAds() const = 0;
    // Whether the privacy-options form has anything to offer (an answer was given).
    virtual bool PrivacyOptionsRequired() const = 0;

    // Brings the consent information up to date and, when no answer is known yet, shows the
    // consent form; done runs when the form was answered (or was not needed).
    virtual void GatherConsent(AdOwnerToken owner, ConsentCallback done) = 0;
    // Shows the privacy-options form (change or keep the answer); done runs when it closes.
    virtual void ShowPrivacyOptionsForm(AdOwnerToken owner, ConsentCallback done) = 0;

    virtual void DeliverEvents() = 0;
};

}  // namespace lap
