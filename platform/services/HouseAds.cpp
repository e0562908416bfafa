/*
 * Serves the game's own creatives as banners, interstitials, rewarded videos and named placements,
 * behind three front ends that share one HouseAds. A request becomes a PendingLoad; Tick starts
 * the services, completes loads that are due and advances the full-screen ad, while results are
 * queued with post() and reach the game in deliver(). DeliverEvents on a front end runs both, so
 * the game has to keep calling it for loads to finish and callbacks to arrive. One full-screen ad
 * is open at a time, described by fullScreen_ and session_ together. Handles hold a weak link to
 * the host and go inert once it is gone.
 */
#include "platform/services/HouseAds.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/services/ServicesSystem.h"
#include "platform/services/UrlCheck.h"
#include "platform/storage/PlayerPrefs.h"

#include <algorithm>

namespace lap {

// ---- plain data ------------------------------------------------------------------------------

bool HouseCreative::serves(AdFormat f) const { return std::find(formats.begin(), formats.end(), f) != formats.end(); }

// Both creatives serve all three formats, so nextCreative alternates between them in each format.
// Fields left unset, such as the first creative's colours, keep the HouseCreative defaults.
HouseAdsConfig HouseAdsConfig::BuiltIn() {
    HouseAdsConfig c;
    HouseCreative a;
    a.id = "night-run";
    a.formats = {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded};
    a.headline = "NIGHT RUN";
    a.body = "Eight tracks, one lap, one rival. Beat the clock.";
    a.callToAction = "RACE NOW";
    a.link = "game:levels";
    a.pattern = "stripes";
    a.videoSeconds = 15.0f;
    c.creatives.push_back(a);
    HouseCreative b;
    b.id = "fresh-paint";
    b.formats = {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded};
    b.headline = "FRESH PAINT";
    b.body = "New body and tyre styles are waiting in the garage.";
    b.callToAction = "OPEN GARAGE";
    b.link = "game:garage";
    b.accent = Color::Hex(0x35C2FF);
    b.background = Color::Hex(0x10243A);
    b.pattern = "chevrons";
    b.videoSeconds = 12.0f;
    c.creatives.push_back(b);
    // Under this config Fallback::Load accepts these ids; one not in the list fails with
    // InvalidArgument. The format also decides how the duration is used and whether an early close
    // counts as Skipped.
    c.fallbackPlacements = {{"Android_Interstitial", AdFormat::Interstitial}, {"Android_Rewarded", AdFormat::Rewarded}};
    return c;
}

// ---- private records ---------------------------------------------------------------------------

struct HouseAds::PendingLoad {
    // The kind decides which fields below are filled: bannerId for Banner, interstitialDone or
    // rewardedDone for those two, listener for Placement. A new kind needs a case in both switches
    // of completeLoad.
    enum class Kind { Banner, Interstitial, Rewarded, Placement };
    Kind kind = Kind::Banner;
    bool fallback = false;    // served by the fallback instance
    double dueAt = -1.0;      // < 0: waiting for the service to start
    int bannerId = 0;
    std::string unitOrPlacement;
    // Banner results use the token in the view's events at completion time instead of this one, so
    // a token set after LoadAd still counts.
    AdOwnerToken owner;
    InterstitialLoadCallback interstitialDone;
    RewardedLoadCallback rewardedDone;
    FallbackLoadListener* listener = nullptr;
};

// Lives from openSession to endSession, beside fullScreen_. The shared pointer keeps the shown ad
// alive even if the game drops its handle, so later events still have an object whose handlers
// they can call.
struct HouseAds::Session {
    std::shared_ptr<Interstitial> interstitial;  // main service, one of these two
    std::shared_ptr<Rewarded> rewarded;
    std::function<void(const AdReward&)> onReward;
    FallbackShowListener* listener = nullptr;    // fallback service
    // Taken at Show, so the events from opening to closing go to the same owner even if the
    // handle's token changes meanwhile.
    AdOwnerToken owner;
};

// ---- handles -----------------------------------------------------------------------------------

class HouseAds::Banner final : public BannerView {
public:
    Banner(HouseAds* host, int id, std::string unit, AdPosition pos)
        : host_(host), life_(host->life_), id_(id), unit_(std::move(unit)), position_(pos) {}
    // The host stores the view weakly, so the banner's state is removed here when the game drops
    // its last reference. After Destroy() the id is already gone from banners_ and this second
    // call finds nothing.
    ~Banner() override {
        if (HouseAds* h = host()) h->destroyBanner(id_);
    }
    // The raw host_ pointer may dangle once the host is destroyed, so it has to be reached through
    // this check.
    HouseAds* host() const { return life_.expired() ? nullptr : host_; }

    // Each call queues another load, so two calls give two results. Before the service starts
    // dueAt is -1 and startService fills it in later; afterwards, with loadSeconds 0.5, a call at
    // 10.0 is due at 10.5.
    void LoadAd(const AdRequest&) override {
        HouseAds* h = host();
        if (h == nullptr || destroyed_) return;
        auto load = std::make_unique<PendingLoad>();
        load->kind = PendingLoad::Kind::Banner;
        load->bannerId = id_;
        load->unitOrPlacement = unit_;
        load->owner = events.owner;
        load->dueAt = h->sdkStarted() ? h->now() + h->config_.loadSeconds : -1.0;
        ++h->loadsStarted_;
        h->pending_.push_back(std::move(load));
    }
    void Show() override {
        HouseAds* h = host();
        if (h == nullptr || destroyed_) return;
        if (BannerState* s = h->bannerState(id_)) {
            // Read before visible is set: an impression is counted when Show reveals a loaded but
            // hidden banner, and calling Show again adds none.
            const bool wasShown = s->visible && s->creative != nullptr;
            s->visible = true;
            if (!wasShown && s->creative != nullptr) h->bannerShown(*s);
        }
    }
    void Hide() override {
        HouseAds* h = host();
        if (h == nullptr || destroyed_) return;
        // The creative stays in the state, so a later Show needs no new load and counts as a new
        // impression.
        if (BannerState* s = h->bannerState(id_)) s->visible = false;
    }
    void Destroy() override {
        if (destroyed_) return;
        // Set even when the host is gone, so isDestroyed() stays right and later calls return
        // early.
        destroyed_ = true;
        if (HouseAds* h = host()) h->destroyBanner(id_);
    }
    AdPosition position() const override { return position_; }
    const std::string& adUnitId() const override { return unit_; }
    ResponseInfo GetResponseInfo() const override { return info_; }
    bool isLoaded() const override {
        HouseAds* h = host();
        const BannerState* s = h ? h->bannerState(id_) : nullptr;
        return s != nullptr && s->creative != nullptr;
    }
    bool isVisible() const override {
        HouseAds* h = host();
        const BannerState* s = h ? h->bannerState(id_) : nullptr;
        return s != nullptr && s->visible;
    }
    bool isDestroyed() const override { return destroyed_; }

    int id() const { return id_; }
    ResponseInfo info_;

private:
    HouseAds* host_;
    std::weak_ptr<int> life_;
    int id_;
    std::string unit_;
    AdPosition position_;
    bool destroyed_ = false;
};

// Must be owned by a shared_ptr, as completeLoad arranges with make_shared: Show calls
// shared_from_this, which throws otherwise. An ad can be shown once.
class HouseAds::Interstitial final : public InterstitialAd, public std::enable_shared_from_this<HouseAds::Interstitial> {
public:
    Interstitial(HouseAds* host, std::string unit, const HouseCreative* creative, ResponseInfo info)
        : host_(host), life_(host->life_), unit_(std::move(unit)), creative_(creative), info_(std::move(info)) {}
    HouseAds* host() const { return life_.expired() ? nullptr : host_; }
    // Does not look at the screen: while another full-screen ad is open this can be true and Show
    // still fails with AnotherAdShowing.
    bool CanShowAd() const override { return host() != nullptr && !shown_ && !destroyed_; }
    void Show() override;
    // Blocks a later Show but does not end an ad already on screen; its session runs on until it
    // is closed.
    void Destroy() override { destroyed_ = true; }
    ResponseInfo GetResponseInfo() const override { return info_; }
    const std::string& adUnitId() const override { return unit_; }
    const HouseCreative* creative() const { return creative_; }

private:
    HouseAds* host_;
    std::weak_ptr<int> life_;
    std::string unit_;
    // Points into the host's config_.creatives, so that vector must not be resized or reordered
    // while handles exist.
    const HouseCreative* creative_;
    ResponseInfo info_;
    bool shown_ = false;
    bool destroyed_ = false;
};

// Works as Interstitial does, except that Show takes the reward callback, which moves into the
// Session and is queued by Tick once the video has run its full length.
class HouseAds::Rewarded final : public RewardedAd, public std::enable_shared_from_this<HouseAds::Rewarded> {
public:
    Rewarded(HouseAds* host, std::string unit, const HouseCreative* creative, ResponseInfo info)
        : host_(host), life_(host->life_), unit_(std::move(unit)), creative_(creative), info_(std::move(info)) {}
    HouseAds* host() const { return life_.expired() ? nullptr : host_; }
    bool CanShowAd() const override { return host() != nullptr && !shown_ && !destroyed_; }
    void Show(std::function<void(const AdReward&)> onReward) override;
    void Destroy() override { destroyed_ = true; }
    ResponseInfo GetResponseInfo() const override { return info_; }
    const std::string& adUnitId() const override { return unit_; }
    const HouseCreative* creative() const { return creative_; }

private:
    HouseAds* host_;
    std::weak_ptr<int> life_;
    std::string unit_;
    const HouseCreative* creative_;
    ResponseInfo info_;
    bool shown_ = false;
    bool destroyed_ = false;
};

// ---- the three front ends ------------------------------------------------------------------------

class HouseAds::Sdk final : public AdsSdk {
public:
    explicit Sdk(HouseAds& h) : h_(h) {}

    void SetAppPauseOnBackground(bool pause) override { pauseOnBackground = pause; }
    void SetRaiseAdEventsOnMainThread(bool mainThread) override { eventsOnMainThread = mainThread; }

    // Callers that arrive before the start gather in waiters and are all answered when
    // startService runs. After the start the answer is queued at once, but still waits for
    // deliver().
    void Initialize(AdOwnerToken owner, InitializeCallback done) override {
        waiters.emplace_back(std::move(owner), std::move(done));
        if (started) {
            flushWaiters();
            return;
        }
        starting = true;  // completes at the next Tick
    }
    bool isInitialized() const override { return started; }

    // Adds one entry each to banners_ and bannerHandles_. The lists run in parallel, so an index
    // must mean the same banner in both. The caller owns the view; the host's handle is weak.
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override {
        const int id = h_.nextId_++;
        auto view = std::make_shared<Banner>(&h_, id, adUnitId, position);
        BannerState s;
        s.id = id;
        s.adUnitId = adUnitId;
        s.position = position;
        s.size = size;
        if (size.fullWidth) {
            s.size.width = 1920;
            s.size.height = h_.config_.bannerHeight;
        }
        h_.banners_.push_back(s);
        h_.bannerHandles_.push_back(view);
        return view;
    }

    void LoadInterstitial(const std::string& adUnitId, const AdRequest&, AdOwnerToken owner, InterstitialLoadCallback done) override {
        auto load = std::make_unique<PendingLoad>();
        load->kind = PendingLoad::Kind::Interstitial;
        load->unitOrPlacement = adUnitId;
        load->owner = std::move(owner);
        load->interstitialDone = std::move(done);
        queueLoad(std::move(load));
    }
    void LoadRewarded(const std::string& adUnitId, const AdRequest&, AdOwnerToken owner, RewardedLoadCallback done) override {
        auto load = std::make_unique<PendingLoad>();
        load->kind = PendingLoad::Kind::Rewarded;
        load->unitOrPlacement = adUnitId;
        load->owner = std::move(owner);
        load->rewardedDone = std::move(done);
        queueLoad(std::move(load));
    }
    // The callback is queued on opening, not when CloseInspector is called.
    void OpenAdInspector(AdOwnerToken owner, AdInspectorCallback done) override {
        h_.inspectorOpen_ = true;
        h_.post(std::move(owner), [done = std::move(done)] {
            if (done) done(nullptr);
        });
    }
    // The front ends share one queue, so whichever is asked first also hands over the events of
    // the others. Tick goes first so that loads completing now are reported in the same call.
    void DeliverEvents() override {
        h_.Tick();
        h_.deliver();
    }

    void queueLoad(std::unique_ptr<PendingLoad> load) {
        // Loads may be made before Initialize; they wait with no due time until startService sets
        // one.
        load->dueAt = started ? h_.now() + h_.config_.loadSeconds : -1.0;
        ++h_.loadsStarted_;
        h_.pending_.push_back(std::move(load));
    }
    void flushWaiters() {
        for (auto& [owner, done] : waiters) {
            h_.post(owner, [done = std::move(done), n = h_.config_.creatives.size()] {
                // Local to the event, so the pointer given to the callback is valid only during
                // the call.
                InitializationStatus st;
                st.description = "house: ready (" + std::to_string(n) + " creatives)";
                if (done) done(&st);
            });
        }
        waiters.clear();
    }

    bool started = false;
    bool starting = false;
    bool pauseOnBackground = false;
    bool eventsOnMainThread = false;
    std::vector<std::pair<AdOwnerToken, InitializeCallback>> waiters;

private:
    HouseAds& h_;
};

// Has its own started flag and ready list, but shares pending_, the creative rotation and the
// single full-screen slot with the main service.
class HouseAds::Fallback final : public FallbackAdsService {
public:
    explicit Fallback(HouseAds& h) : h_(h) {}

    bool isSupported() const override { return true; }
    bool isInitialized() const override { return started; }
    void Initialize(const std::string& id, bool test, FallbackInitListener* listener, AdOwnerToken owner) override {
        gameId = id;
        testMode = test;
        initListeners.emplace_back(listener, std::move(owner));
        if (started) {
            flushInit();
            return;
        }
        starting = true;
    }
    void Load(const std::string& placementId, FallbackLoadListener* listener, AdOwnerToken owner) override {
        // Unlike the main service, a load before Initialize is refused instead of parked. Between
        // Initialize and the next Tick it is accepted with dueAt -1.
        if (!started && !starting) {
            h_.post(owner, [listener, placementId] {
                if (listener)
                    listener->OnFallbackAdFailedToLoad(placementId, FallbackLoadError::InitializeFailed,
                                                       "the fallback service was not initialised");
            });
            return;
        }
        auto load = std::make_unique<PendingLoad>();
        load->kind = PendingLoad::Kind::Placement;
        load->fallback = true;
        load->unitOrPlacement = placementId;
        load->owner = std::move(owner);
        load->listener = listener;
        load->dueAt = started ? h_.now() + h_.config_.loadSeconds : -1.0;
        ++h_.loadsStarted_;
        h_.pending_.push_back(std::move(load));
    }
    void Show(const std::string& placementId, FallbackShowListener* listener, AdOwnerToken owner) override {
        // Refusals go through the queue too, so the listener is not called from inside Show.
        const auto fail = [&](FallbackShowError e, std::string msg) {
            h_.post(owner, [listener, placementId, e, msg = std::move(msg)] {
                if (listener) listener->OnFallbackShowFailure(placementId, e, msg);
            });
        };
        if (!started) return fail(FallbackShowError::NotInitialized, "the fallback service was not initialised");
        auto it = std::find_if(ready.begin(), ready.end(), [&](const auto& r) { return r.first == placementId; });
        if (it == ready.end()) return fail(FallbackShowError::NotReady, "placement '" + placementId + "' is not ready");
        // Checked before the entry is erased, so a placement refused because the screen is busy
        // stays ready for a later Show.
        if (h_.fullScreen_) return fail(FallbackShowError::AlreadyShowing, "another ad is on screen");
        const HouseCreative* creative = it->second;
        const AdFormat format = formatOf(placementId);
        // Showing uses the placement up, and the next show needs a new Load. The creative was
        // copied out above because erasing invalidates the iterator.
        ready.erase(it);
        Session s;
        s.listener = listener;
        s.owner = owner;
        FullScreenState st;
        st.format = format;
        st.creative = creative;
        st.fromFallback = true;
        st.placementOrUnit = placementId;
        // For a rewarded video this is the time to watch before the reward is granted, such as 12
        // s for "fresh-paint"; for an interstitial it is the wait until the ad may be closed.
        st.duration = format == AdFormat::Rewarded ? creative->videoSeconds : h_.config_.interstitialCloseSeconds;
        h_.fullScreen_ = st;
        h_.openSession(std::move(s));
    }
    void DeliverEvents() override {
        h_.Tick();
        h_.deliver();
    }

    // Format of a configured placement (Interstitial when unknown: never used for an unknown id).
    AdFormat formatOf(const std::string& placementId) const {
        for (const HousePlacement& p : h_.config_.fallbackPlacements)
            if (p.id == placementId) return p.format;
        return AdFormat::Interstitial;
    }
    // completeLoad asks this before it picks a creative, so the default format for an unknown id
    // leads to no ad.
    bool knows(const std::string& placementId) const {
        for (const HousePlacement& p : h_.config_.fallbackPlacements)
            if (p.id == placementId) return true;
        return false;
    }
    void flushInit() {
        for (auto& [listener, owner] : initListeners)
            h_.post(owner, [l = listener] {
                if (l) l->OnInitializationComplete();
            });
        initListeners.clear();
    }

    bool started = false;
    bool starting = false;
    bool testMode = false;
    std::string gameId;
    std::vector<std::pair<FallbackInitListener*, AdOwnerToken>> initListeners;
    // Holds at most one entry per placement id. Entries point into config_.creatives and have no
    // expiry time here.
    std::vector<std::pair<std::string, const HouseCreative*>> ready;  // loaded placements

private:
    HouseAds& h_;
};

class HouseAds::Consent final : public ConsentManager {
public:
    explicit Consent(HouseAds& h) : h_(h) {}

    // When consent is required and no answer is stored, the status is Unknown until GatherConsent
    // has been called, then Required until the player answers. Choosing ads that are not
    // personalised also counts as Obtained.
    ConsentStatus status() const override {
        if (!h_.config_.consentRequired) return ConsentStatus::NotRequired;
        if (h_.storedChoice() != ConsentChoice::None) return ConsentStatus::Obtained;
        return h_.consentGathered_ ? ConsentStatus::Required : ConsentStatus::Unknown;
    }
    ConsentChoice choice() const override { return h_.storedChoice(); }
    bool CanRequestAds() const override {
        const ConsentStatus s = status();
        return s == ConsentStatus::Obtained || s == ConsentStatus::NotRequired;
    }
    bool PrivacyOptionsRequired() const override { return h_.config_.consentRequired && h_.storedChoice() != ConsentChoice::None; }

    // Calls made while the form is open join consentWaiters_, and one AnswerConsent replies to
    // them all. When there is nothing to ask, the callback is queued at once without an error.
    void GatherConsent(AdOwnerToken owner, ConsentCallback done) override {
        h_.consentGathered_ = true;
        if (!h_.config_.consentRequired || h_.storedChoice() != ConsentChoice::None) {
            h_.post(std::move(owner), [done = std::move(done)] {
                if (done) done(nullptr);
            });
            return;
        }
        h_.consentFormOpen_ = true;
        h_.consentWaiters_.emplace_back(std::move(owner), std::move(done));
    }
    void ShowPrivacyOptionsForm(AdOwnerToken owner, ConsentCallback done) override {
        // The form only changes an earlier answer; the first one comes through GatherConsent. The
        // error string lives just for the length of the callback.
        if (!PrivacyOptionsRequired()) {
            h_.post(std::move(owner), [done = std::move(done)] {
                const std::string e = "there is no consent answer to change yet";
                if (done) done(&e);
            });
            return;
        }
        h_.privacyFormOpen_ = true;
        h_.privacyWaiters_.emplace_back(std::move(owner), std::move(done));
    }
    void DeliverEvents() override {
        h_.Tick();
        h_.deliver();
    }

private:
    HouseAds& h_;
};

// ---- handle actions that need the host --------------------------------------------------------------


void HouseAds::Interstitial::Show() {
    HouseAds* h = host();
    // Without a host there is no queue either, so the call ends with no event.
    if (h == nullptr) return;
    // The queued failure event holds this reference, so the ad still exists when its handler is
    // looked up at delivery.
    auto self = shared_from_this();
    const auto fail = [&](int code, const char* msg) {
        AdError e{code, msg};
        h->post(events.owner, [self, e] {
            if (self->events.OnAdFullScreenContentFailed) self->events.OnAdFullScreenContentFailed(e);
        });
    };
    if (destroyed_) return fail(AdErrorCode::Destroyed, "the ad was destroyed");
    if (shown_) return fail(AdErrorCode::AlreadyUsed, "the ad was already shown");
    // Tested before shown_ is set, so an ad refused here is not used up and can be shown once the
    // screen is free.
    if (h->fullScreen_) return fail(AdErrorCode::AnotherAdShowing, "another ad is on screen");
    shown_ = true;
    Session s;
    s.interstitial = self;
    s.owner = events.owner;
    FullScreenState st;
    st.format = AdFormat::Interstitial;
    st.creative = creative_;
    st.placementOrUnit = unit_;
    st.duration = h->config_.interstitialCloseSeconds;
    // Must be filled before openSession, which reads the format, duration and fromFallback and
    // then sets the id, the times and canClose itself.
    h->fullScreen_ = st;
    h->openSession(std::move(s));
}

// Takes the same steps as Interstitial::Show. If a check fails, onReward is dropped without being
// called and the failure event is the only reply.
void HouseAds::Rewarded::Show(std::function<void(const AdReward&)> onReward) {
    HouseAds* h = host();
    if (h == nullptr) return;
    auto self = shared_from_this();
    const auto fail = [&](int code, const char* msg) {
        AdError e{code, msg};
        h->post(events.owner, [self, e] {
            if (self->events.OnAdFullScreenContentFailed) self->events.OnAdFullScreenContentFailed(e);
        });
    };
    if (destroyed_) return fail(AdErrorCode::Destroyed, "the ad was destroyed");
    if (shown_) return fail(AdErrorCode::AlreadyUsed, "the ad was already shown");
    if (h->fullScreen_) return fail(AdErrorCode::AnotherAdShowing, "another ad is on screen");
    shown_ = true;
    Session s;
    s.rewarded = self;
    s.onReward = std::move(onReward);
    s.owner = events.owner;
    FullScreenState st;
    st.format = AdFormat::Rewarded;
    st.creative = creative_;
    st.placementOrUnit = unit_;
    // Handles made by completeLoad have a creative, so the 15 s applies only to one constructed
    // with null.
    st.duration = creative_ ? creative_->videoSeconds : 15.0f;
    h->fullScreen_ = st;
    h->openSession(std::move(s));
}

// ---- HouseAds ---------------------------------------------------------------------------------------

HouseAds::HouseAds(HouseAdsConfig config, Clock clock)
    : config_(std::move(config)),
      clock_(std::move(clock)),
      sdk_(std::make_unique<Sdk>(*this)),
      fallback_(std::make_unique<Fallback>(*this)),
      consent_(std::make_unique<Consent>(*this)) {
    // Without an engine the default clock stands at 0, so a load queued with a positive
    // loadSeconds does not come due.
    if (!clock_) {
        clock_ = [] {
            Engine* e = Engine::currentOrNull();
            return e ? e->time().unscaledTime : 0.0;
        };
    }
    // At least one second, so a zero or negative length in the config cannot pay the reward the
    // moment the video opens.
    for (HouseCreative& c : config_.creatives) c.videoSeconds = std::max(c.videoSeconds, 1.0f);
}

// The token has to go before the members do: events left in queue_ may hold the last reference to
// a banner, whose destructor would otherwise call destroyBanner on a host being torn down.
HouseAds::~HouseAds() {
    Uninstall();
    life_.reset();  // handles still held by the game go quiet
}

AdsSdk& HouseAds::sdk() { return *sdk_; }
FallbackAdsService& HouseAds::fallback() { return *fallback_; }
ConsentManager& HouseAds::consent() { return *consent_; }

// Registers plain pointers to the front ends, so they must be withdrawn before this object dies;
// the destructor does so through Uninstall.
void HouseAds::Install() {
    Services::SetAds(sdk_.get(), consent_.get(), fallback_.get());
    installed_ = true;
}

void HouseAds::Uninstall() {
    if (!installed_) return;
    // Another ads service may have been registered since; its pointers are then left alone.
    if (Services::ads() == sdk_.get()) Services::SetAds(nullptr, nullptr, nullptr);
    installed_ = false;
}

double HouseAds::now() const { return clock_(); }

bool HouseAds::sdkStarted() const { return sdk_->started; }

// Handlers run in deliver() and not at the point of posting, so the code that posts does not have
// the game calling back and changing banners_ or session_ halfway through.
void HouseAds::post(AdOwnerToken owner, std::function<void()> event) { queue_.Post(std::move(owner), std::move(event)); }

int HouseAds::deliver() { return queue_.Deliver(); }

// Draws on the same counter as banner and session ids, so the numbers have gaps: a banner with id
// 3 may be followed by "house-4".
std::string HouseAds::nextResponseId() { return "house-" + std::to_string(nextId_++); }

// Takes turns through the creatives, with a separate position for each format. With three
// creatives of which index 1 does not serve the format, a search from 1 skips it, returns index 2
// and sets the next start to (1 + 1 + 1) % 3 = 0. An empty list skips the loop, so there is no
// modulo by zero, and gives null.
const HouseCreative* HouseAds::nextCreative(AdFormat format) {
    const size_t n = config_.creatives.size();
    size_t& next = nextOfFormat_[static_cast<size_t>(format)];
    for (size_t tried = 0; tried < n; ++tried) {
        const HouseCreative& c = config_.creatives[(next + tried) % n];
        if (c.serves(format)) {
            next = (next + tried + 1) % n;
            return &c;
        }
    }
    return nullptr;
}

// The result points into banners_, so it holds only until a banner is added or removed.
HouseAds::BannerState* HouseAds::bannerState(int id) {
    for (BannerState& b : banners_)
        if (b.id == id) return &b;
    return nullptr;
}

// Searches from the newest entry, so of several loaded and visible banners the one created last
// wins.
const HouseAds::BannerState* HouseAds::shownBanner() const {
    for (auto it = banners_.rbegin(); it != banners_.rend(); ++it)
        if (it->visible && it->creative != nullptr) return &*it;
    return nullptr;
}

void HouseAds::destroyBanner(int id) {
    for (size_t i = 0; i < banners_.size(); ++i)
        if (banners_[i].id == id) {
            // Both lists lose the same index; otherwise the banners after it would be paired with
            // the wrong handles.
            banners_.erase(banners_.begin() + static_cast<std::ptrdiff_t>(i));
            bannerHandles_.erase(bannerHandles_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // Its pending loads end with it.
    std::erase_if(pending_, [id](const std::unique_ptr<PendingLoad>& l) {
        return l->kind == PendingLoad::Kind::Banner && l->bannerId == id;
    });
}

// The count rises even if the view object is gone; the event is queued only while a handle can
// still be locked.
void HouseAds::bannerShown(const BannerState& state) {
    ++impressions_;
    for (size_t i = 0; i < banners_.size(); ++i)
        if (banners_[i].id == state.id)
            if (auto h = bannerHandles_[i].lock())
                post(h->events.owner, [h] {
                    if (h->events.OnAdImpressionRecorded) h->events.OnAdImpressionRecorded();
                });
}

// True means the game took the link, which lets ClickFullScreen close the ad. A web link gives
// false even when it is opened, and so does a game link with no handler set.
bool HouseAds::openLink(const HouseCreative* creative) const {
    if (creative == nullptr || creative->link.empty()) return false;
    const std::string_view link = creative->link;
    if (link.starts_with(kGameLinkScheme)) {
        if (!gameLinks_) return false;
        gameLinks_(link.substr(kGameLinkScheme.size()));
        return true;
    }
    // Other links must pass CheckHttpLink before they reach the opener; a rejected one is logged
    // with its reason and not opened.
    const LinkCheck check = CheckHttpLink(creative->link);
    if (!check) {
        Log::Warn("house ads: creative '{}' has an unusable link: {}", creative->id, check.reason);
        return false;
    }
    if (LinkOpener* links = Services::links()) links->Open(*check.url);
    return false;
}

void HouseAds::startService(bool fallback) {
    const double t = now();
    if (fallback) {
        fallback_->started = true;
        fallback_->starting = false;
        fallback_->flushInit();
    } else {
        sdk_->started = true;
        sdk_->starting = false;
        sdk_->flushWaiters();
    }
    // Gives a due time to loads made before the start: one requested at 2.0 becomes due at 3.5 if
    // the service starts at 3.0 and loadSeconds is 0.5. Loads of the other service keep waiting.
    for (auto& l : pending_)
        if (l->fallback == fallback && l->dueAt < 0.0) l->dueAt = t + config_.loadSeconds;
}

// Works on a load Tick has already taken out of pending_. It settles the format, checks the id,
// picks a creative and then stores or hands over the result by kind; the game hears of it through
// queued events.
void HouseAds::completeLoad(PendingLoad& load) {
    const auto formatOf = [&]() {
        switch (load.kind) {
            case PendingLoad::Kind::Banner: return AdFormat::Banner;
            case PendingLoad::Kind::Interstitial: return AdFormat::Interstitial;
            case PendingLoad::Kind::Rewarded: return AdFormat::Rewarded;
            case PendingLoad::Kind::Placement: return fallback_->formatOf(load.unitOrPlacement);
        }
        return AdFormat::Banner;
    };
    const AdFormat format = formatOf();
    AdError error;
    const HouseCreative* creative = nullptr;
    // Ids are checked before nextCreative is called, so a bad request does not use up a turn in
    // the rotation.
    if (load.kind == PendingLoad::Kind::Placement && !fallback_->knows(load.unitOrPlacement)) {
        error = {AdErrorCode::InvalidRequest, "no placement '" + load.unitOrPlacement + "'"};
    } else if (load.unitOrPlacement.empty()) {
        error = {AdErrorCode::InvalidRequest, "the ad unit id is empty"};
    } else {
        creative = nextCreative(format);
        if (creative == nullptr) error = {AdErrorCode::NoFill, std::string("nothing to serve as ") + AdFormatName(format)};
    }
    ResponseInfo info;
    if (creative != nullptr) info = {load.fallback ? "house-fallback" : "house", nextResponseId(), creative->id};

    switch (load.kind) {
        case PendingLoad::Kind::Banner: {
            BannerState* s = bannerState(load.bannerId);
            std::shared_ptr<Banner> handle;
            for (size_t i = 0; i < banners_.size(); ++i)
                if (banners_[i].id == load.bannerId) handle = bannerHandles_[i].lock();
            // With no live view left there is nobody to tell, so the load ends without an event.
            if (s == nullptr || !handle) return;
            // A failed load leaves the state untouched, so a creative loaded earlier stays in the
            // view.
            if (creative == nullptr) {
                post(handle->events.owner, [handle, error] {
                    if (handle->events.OnBannerAdLoadFailed) handle->events.OnBannerAdLoadFailed(error);
                });
                return;
            }
            const bool replacing = s->visible && s->creative != nullptr;
            s->creative = creative;
            s->personalised = personalised();
            handle->info_ = info;
            if (replacing) bannerShown(*s);  // a new ad in a view already on screen
            post(handle->events.owner, [handle] {
                if (handle->events.OnBannerAdLoaded) handle->events.OnBannerAdLoaded();
            });
            return;
        }
        case PendingLoad::Kind::Interstitial: {
            std::shared_ptr<Interstitial> ad;
            if (creative != nullptr) ad = std::make_shared<Interstitial>(this, load.unitOrPlacement, creative, info);
            // The callback gets either the ad with a null error, or no ad and a pointer to the
            // event's own copy of the error, valid during the call.
            post(load.owner, [ad, error, done = std::move(load.interstitialDone)] {
                if (!done) return;
                if (ad) done(ad, nullptr);
                else done(nullptr, &error);
            });
            return;
        }
        case PendingLoad::Kind::Rewarded: {
            std::shared_ptr<Rewarded> ad;
            if (creative != nullptr) ad = std::make_shared<Rewarded>(this, load.unitOrPlacement, creative, info);
            post(load.owner, [ad, error, done = std::move(load.rewardedDone)] {
                if (!done) return;
                if (ad) done(ad, nullptr);
                else done(nullptr, &error);
            });
            return;
        }
        case PendingLoad::Kind::Placement: {
            FallbackLoadListener* l = load.listener;
            const std::string id = load.unitOrPlacement;
            if (creative == nullptr) {
                // NoFill means no creative serves the placement's format; an unknown or empty id
                // becomes InvalidArgument.
                const FallbackLoadError e =
                    error.code == AdErrorCode::NoFill ? FallbackLoadError::NoFill : FallbackLoadError::InvalidArgument;
                post(load.owner, [l, id, e, msg = error.message] {
                    if (l) l->OnFallbackAdFailedToLoad(id, e, msg);
                });
                return;
            }
            auto& ready = fallback_->ready;
            auto it = std::find_if(ready.begin(), ready.end(), [&](const auto& r) { return r.first == id; });
            // Loading a ready placement again swaps its creative and adds no second entry, so two
            // loads in a row still allow one show.
            if (it == ready.end()) ready.emplace_back(id, creative);
            else it->second = creative;
            post(load.owner, [l, id] {
                if (l) l->OnFallbackAdLoaded(id);
            });
            return;
        }
    }
}

void HouseAds::openSession(Session s) {
    fullScreen_->id = nextId_++;
    fullScreen_->openedAt = now();
    fullScreen_->elapsed = 0.0f;
    // A rewarded video can be closed from the start, at the cost of the reward. An interstitial
    // waits until Tick sees its duration pass, unless that is zero or less.
    fullScreen_->canClose = fullScreen_->format == AdFormat::Rewarded || fullScreen_->duration <= 0.0f;
    ++impressions_;
    session_ = std::make_unique<Session>(std::move(s));
    Session& cur = *session_;
    const std::string id = fullScreen_->placementOrUnit;
    if (fullScreen_->fromFallback) {
        post(cur.owner, [l = cur.listener, id] {
            if (l) l->OnFallbackShowStart(id);
        });
        return;
    }
    FullScreenEvents* ev = cur.interstitial ? &cur.interstitial->events : &cur.rewarded->events;
    // ev is a plain pointer into the ad, so each event carries keep to hold the ad until it runs.
    // The handler is read at delivery, so one assigned after Show still counts.
    std::shared_ptr<void> keep = cur.interstitial ? std::shared_ptr<void>(cur.interstitial) : std::shared_ptr<void>(cur.rewarded);
    post(cur.owner, [ev, keep] {
        if (ev->OnAdFullScreenContentOpened) ev->OnAdFullScreenContentOpened();
    });
    post(cur.owner, [ev, keep] {
        if (ev->OnAdImpressionRecorded) ev->OnAdImpressionRecorded();
    });
}

void HouseAds::endSession() {
    if (!fullScreen_ || !session_) return;
    // State and session are taken out before the reset because the event below needs them. The
    // screen is then free for another Show even before the close event is delivered.
    const FullScreenState st = *fullScreen_;
    Session cur = std::move(*session_);
    session_.reset();
    fullScreen_.reset();
    if (st.fromFallback) {
        // A 12 s rewarded video closed at 5 s is Skipped, and one closed after the reward was
        // granted is Completed. An interstitial is reported as Completed.
        const ShowCompletionState done = st.format == AdFormat::Rewarded && !st.rewardGranted ? ShowCompletionState::Skipped
                                                                                              : ShowCompletionState::Completed;
        post(cur.owner, [l = cur.listener, id = st.placementOrUnit, done] {
            if (l) l->OnFallbackShowComplete(id, done);
        });
        return;
    }
    FullScreenEvents* ev = cur.interstitial ? &cur.interstitial->events : &cur.rewarded->events;
    std::shared_ptr<void> keep = cur.interstitial ? std::shared_ptr<void>(cur.interstitial) : std::shared_ptr<void>(cur.rewarded);
    post(cur.owner, [ev, keep] {
        if (ev->OnAdFullScreenContentClosed) ev->OnAdFullScreenContentClosed();
    });
}

// Can run several times in a frame: starts, loads and the reward are each handled once, so a
// repeat at the same time with no new requests changes nothing. Services start first, so loads
// waiting for them get their due time in the same call.
void HouseAds::Tick() {
    const double t = now();
    if (sdk_->starting) startService(false);
    if (fallback_->starting) startService(true);
    // Loads that are due, in the order they were made. completeLoad may not add loads.
    for (size_t i = 0; i < pending_.size();) {
        // A negative dueAt marks a load still waiting for its service, not one that is overdue.
        if (pending_[i]->dueAt >= 0.0 && pending_[i]->dueAt <= t) {
            std::unique_ptr<PendingLoad> load = std::move(pending_[i]);
            // Removed before it is completed; i stays put because the next load has moved into
            // this slot.
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            completeLoad(*load);
        } else {
            ++i;
        }
    }
    if (fullScreen_ && session_) {
        FullScreenState& fs = *fullScreen_;
        // Clamped so that a clock which jumps back gives 0 and not a negative time.
        fs.elapsed = static_cast<float>(std::max(0.0, t - fs.openedAt));
        if (fs.format == AdFormat::Rewarded) {
            // The flag keeps the reward to one per session. For a 12 s video opened at 100.0, a
            // Tick at 111.9 does nothing and one at 112.0 grants it.
            if (!fs.rewardGranted && fs.elapsed >= fs.duration) {
                fs.rewardGranted = true;
                // Fallback sessions have no rewarded handle; for them the flag alone is set, and
                // endSession turns it into Completed.
                if (session_->rewarded && session_->onReward) {
                    // Queued before any close: the reward always comes first.
                    post(session_->owner, [cb = session_->onReward, r = config_.reward] { cb(r); });
                }
            }
        } else if (fs.elapsed >= fs.duration) {
            fs.canClose = true;
        }
    }
}

void HouseAds::CloseFullScreen() {
    if (!fullScreen_) return;
    Tick();  // a close in the frame the countdown ends still earns the reward
    // Tick does not end a session, so fullScreen_ is still set here. A close during an
    // interstitial's countdown is ignored.
    if (!fullScreen_->canClose) return;
    endSession();
}

void HouseAds::ClickFullScreen() {
    if (!fullScreen_ || !session_) return;
    const bool inGame = openLink(fullScreen_->creative);
    if (fullScreen_->fromFallback) {
        // Queued before endSession can run, since that call empties session_ and the click belongs
        // ahead of the close event.
        post(session_->owner, [l = session_->listener, id = fullScreen_->placementOrUnit] {
            if (l) l->OnFallbackShowClick(id);
        });
    } else {
        FullScreenEvents* ev = session_->interstitial ? &session_->interstitial->events : &session_->rewarded->events;
        std::shared_ptr<void> keep =
            session_->interstitial ? std::shared_ptr<void>(session_->interstitial) : std::shared_ptr<void>(session_->rewarded);
        post(session_->owner, [ev, keep] {
            if (ev->OnAdClicked) ev->OnAdClicked();
        });
    }
    // After a web link, or a link that could not be used, the ad stays on screen.
    if (!inGame) return;
    // The game's screen is already behind the ad; close it unless that would cost the player
    // something (a rewarded video before it has paid is closed only by the player).
    Tick();
    if (!fullScreen_) return;
    // Read after Tick, so a reward granted just now counts. A 12 s video clicked at 5 s stays
    // open, while one clicked at 13 s closes.
    const bool mayClose = fullScreen_->format == AdFormat::Rewarded ? fullScreen_->rewardGranted : fullScreen_->canClose;
    if (mayClose) endSession();
}

void HouseAds::ClickBanner(int id) {
    for (size_t i = 0; i < banners_.size(); ++i) {
        if (banners_[i].id != id || banners_[i].creative == nullptr) continue;
        // The result is ignored because a banner stays in place whichever kind of link it has. A
        // view with no creative was skipped above and reports no click.
        openLink(banners_[i].creative);
        if (auto h = bannerHandles_[i].lock())
            post(h->events.owner, [h] {
                if (h->events.OnAdClicked) h->events.OnAdClicked();
            });
        return;
    }
}

void HouseAds::CloseInspector() { inspectorOpen_ = false; }

// Reads PlayerPrefs on each call, so the consent status follows storeChoice at once and there is
// no cached copy to keep in step.
ConsentChoice HouseAds::storedChoice() const {
    const int32_t v = PlayerPrefs::GetInt(kConsentKey, 0);
    if (v == static_cast<int32_t>(ConsentChoice::Personalised)) return ConsentChoice::Personalised;
    if (v == static_cast<int32_t>(ConsentChoice::NotPersonalised)) return ConsentChoice::NotPersonalised;
    return ConsentChoice::None;  // absent, or a damaged value: ask again
}

void HouseAds::storeChoice(ConsentChoice c) { PlayerPrefs::SetInt(kConsentKey, static_cast<int32_t>(c)); }

// Does nothing unless the form is open. The choice is stored before the callbacks are queued, so a
// callback that asks CanRequestAds() sees the new answer.
void HouseAds::AnswerConsent(bool personalised) {
    if (!consentFormOpen_) return;
    storeChoice(personalised ? ConsentChoice::Personalised : ConsentChoice::NotPersonalised);
    consentFormOpen_ = false;
    for (auto& [owner, done] : consentWaiters_)
        post(owner, [done = std::move(done)] {
            if (done) done(nullptr);
        });
    consentWaiters_.clear();
}

// An empty optional closes the form and leaves the stored choice alone; the waiting callbacks
// still get a null error, as they do after a change.
void HouseAds::AnswerPrivacyForm(std::optional<bool> personalised) {
    if (!privacyFormOpen_) return;
    if (personalised) storeChoice(*personalised ? ConsentChoice::Personalised : ConsentChoice::NotPersonalised);
    privacyFormOpen_ = false;
    for (auto& [owner, done] : privacyWaiters_)
        post(owner, [done = std::move(done)] {
            if (done) done(nullptr);
        });
    privacyWaiters_.clear();
}

std::vector<std::string> HouseAds::InspectorLines() const {
    std::vector<std::string> out;
    out.push_back(std::string("ads service: ") + (sdk_->started ? "started" : sdk_->starting ? "starting" : "not started"));
    out.push_back(std::string("fallback service: ") + (fallback_->started ? "started" : "not started") +
                  (fallback_->gameId.empty() ? "" : ", game id " + fallback_->gameId));
    out.push_back(std::string("consent: ") + ConsentStatusName(consent_->status()) +
                  (personalised() ? ", personalised" : ", not personalised"));
    for (const BannerState& b : banners_)
        out.push_back("banner " + b.adUnitId + " at the " + AdPositionName(b.position) + ": " +
                      (b.creative ? b.creative->id : std::string("not loaded")) + (b.visible ? ", shown" : ", hidden"));
    for (const auto& [id, creative] : fallback_->ready) out.push_back("placement " + id + ": ready (" + creative->id + ")");
    int waiting = 0;
    // Counted within the total, not beside it: three loads, one of them with dueAt -1, give "3
    // loads in flight, 1 waiting for a start".
    for (const auto& l : pending_) waiting += l->dueAt < 0.0 ? 1 : 0;
    out.push_back(std::to_string(pending_.size()) + " loads in flight, " + std::to_string(waiting) + " waiting for a start");
    return out;
}

}  // namespace lap
