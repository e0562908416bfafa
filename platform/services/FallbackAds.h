#pragma once
// FallbackAdsService: the second advertising service, with named placements (an interstitial and
// a rewarded video), used when the main ads SDK has nothing ready. Listener calls are queued and
// handed over in DeliverEvents() on the main thread (see AdTypes.h); a listener is called only
// while its owner token is alive. Main thread only.
#include "platform/services/AdTypes.h"

#include <string>

namespace lap {

enum class FallbackInitError : uint8_t { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class FallbackLoadError : uint8_t { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class FallbackShowError : uint8_t { Unknown, NotInitialized, NotReady, VideoPlayerError, InvalidArgument, NoConnection,
                                         AlreadyShowing, InternalError };
enum class ShowCompletionState : uint8_t { Skipped = 0, Completed = 1, Unknown = 2 };
const char* ShowCompletionStateName(ShowCompletionState s);

class FallbackInitListener {
public:
    virtual ~FallbackInitListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(FallbackInitError error, const std::string& message) = 0;
};

class FallbackLoadListener {
public:
    virtual ~FallbackLoadListener() = default;
    virtual void OnFallbackAdLoaded(const std::string& placementId) = 0;
    virtual void OnFallbackAdFailedToLoad(const std::string& placementId, FallbackLoadError error,
                                          const std::string& message) = 0;
};

class FallbackShowListener {
public:
    virtual ~FallbackShowListener() = default;
    virtual void OnFallbackShowFailure(const std::string& placementId, FallbackShowError error, const std::string& message) = 0;
    virtual void OnFallbackShowStart(const std::string& placementId) = 0;
    virtual void OnFallbackShowClick(const std::string& placementId) = 0;
    virtual void OnFallbackShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
};

class FallbackAdsService {
public:
    virtual ~FallbackAdsService() = default;

    virtual bool isSupported() const = 0;
    virtual bool isInitialized() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode, FallbackInitListener* listener, AdOwnerToken owner) = 0;
    // Loads a placement; a loaded placement stays ready until it is shown.
    virtual void Load(const std::string& placementId, FallbackLoadListener* listener, AdOwnerToken owner) = 0;
    // Shows a placement that is ready; otherwise OnFallbackShowFailure (NotReady).
    virtual void Show(const std::string& placementId, FallbackShowListener* listener, AdOwnerToken owner) = 0;

    virtual void DeliverEvents() = 0;
};

}  // namespace lap
