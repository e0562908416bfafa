/*
 * Scripted doubles of the ads SDK, the consent manager and the fallback ads, for driving ad flows
 * without a network. Most calls are recorded as text or counted, take their outcome from a script
 * or flag, and post the result to an event queue rather than calling back directly. A shown ad
 * stays on screen until the test ends it with FinishShown. Each full-screen ad has a record that
 * the SDK's list and the ad's handle share, which is how the SDK reaches the handle's event slots.
 */
#include "platform/services/FakeAds.h"

#include "platform/services/ServicesSystem.h"

namespace lap {

namespace {

// Counts the entries that start with the given text: rfind with position 0 can match only at the
// beginning. "LoadRewarded" counts such loads for all units, "LoadRewarded(a)" just those for unit
// a.
int countPrefix(const std::vector<std::string>& calls, const std::string& call) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(call, 0) == 0 ? 1 : 0;
    return n;
}

// Takes scripted outcomes in order; once the script is used up, every load fills.
FakeLoadOutcome next(std::deque<FakeLoadOutcome>& q) {
    if (q.empty()) return FakeLoadOutcome::Fill();
    FakeLoadOutcome o = q.front();
    q.pop_front();
    return o;
}

// Shows a full-screen ad of the fake SDK: refused when gone, used or another is up.
void showAd(const std::shared_ptr<FakeFullScreenAd>& rec, const std::shared_ptr<void>& handle, FullScreenEvents& ev,
            AdEventQueue& queue, const std::vector<std::shared_ptr<FakeFullScreenAd>>& all,
            std::function<void(const AdReward&)> onReward) {
    // The event holds the handle, so evp still points to live slots at delivery even if the game
    // has let go of the ad. The owner is read now, the slot itself only when the event runs.
    const auto fail = [&](int code, const char* msg) {
        AdError e{code, msg};
        queue.Post(ev.owner, [handle, evp = &ev, e] {
            if (evp->OnAdFullScreenContentFailed) evp->OnAdFullScreenContentFailed(e);
        });
    };
    // The order decides which error is reported: an ad both shown and destroyed fails with
    // Destroyed.
    if (rec->destroyed) return fail(AdErrorCode::Destroyed, "the ad was destroyed");
    if (rec->shown) return fail(AdErrorCode::AlreadyUsed, "the ad was already shown");
    // An ad counts as on screen from Show until FinishShown closes it, so a closed ad in the list
    // does not block this one.
    for (const auto& other : all)
        if (other->shown && !other->closed) return fail(AdErrorCode::AnotherAdShowing, "another ad is on screen");
    rec->shown = true;
    rec->onReward = std::move(onReward);
    // Keeps the ad alive while it is on screen, even if the game drops its handle. The handle also
    // holds the record, so this forms a cycle that FinishShown or the SDK's destructor must break.
    rec->keepAlive = handle;
    queue.Post(ev.owner, [handle, evp = &ev] {
        if (evp->OnAdFullScreenContentOpened) evp->OnAdFullScreenContentOpened();
        if (evp->OnAdImpressionRecorded) evp->OnAdImpressionRecorded();
    });
}

class FakeInterstitial final : public InterstitialAd, public std::enable_shared_from_this<FakeInterstitial> {
public:
    FakeInterstitial(std::shared_ptr<FakeFullScreenAd> rec, AdEventQueue& q, const std::vector<std::shared_ptr<FakeFullScreenAd>>& all)
        : rec_(std::move(rec)), queue_(q), all_(all) {
        // Lets the SDK reach this handle's slots through the record. The destructor clears the
        // pointer, because the record stays in the SDK's list after the handle is gone.
        rec_->events = &events;
    }
    ~FakeInterstitial() override { rec_->events = nullptr; }
    bool CanShowAd() const override { return !rec_->shown && !rec_->destroyed; }
    void Show() override { showAd(rec_, shared_from_this(), events, queue_, all_, nullptr); }
    void Destroy() override { rec_->destroyed = true; }
    ResponseInfo GetResponseInfo() const override { return {"fake", "fake-interstitial", rec_->unit}; }
    const std::string& adUnitId() const override { return rec_->unit; }

private:
    std::shared_ptr<FakeFullScreenAd> rec_;
    AdEventQueue& queue_;
    // The SDK's own list, not a copy, so Show also sees ads loaded after this one. Like queue_, it
    // must still exist when Show is called.
    const std::vector<std::shared_ptr<FakeFullScreenAd>>& all_;
};

class FakeRewarded final : public RewardedAd, public std::enable_shared_from_this<FakeRewarded> {
public:
    FakeRewarded(std::shared_ptr<FakeFullScreenAd> rec, AdEventQueue& q, const std::vector<std::shared_ptr<FakeFullScreenAd>>& all)
        : rec_(std::move(rec)), queue_(q), all_(all) {
        rec_->events = &events;
    }
    ~FakeRewarded() override { rec_->events = nullptr; }
    bool CanShowAd() const override { return !rec_->shown && !rec_->destroyed; }
    void Show(std::function<void(const AdReward&)> onReward) override {
        showAd(rec_, shared_from_this(), events, queue_, all_, std::move(onReward));
    }
    void Destroy() override { rec_->destroyed = true; }
    ResponseInfo GetResponseInfo() const override { return {"fake", "fake-rewarded", rec_->unit}; }
    const std::string& adUnitId() const override { return rec_->unit; }

private:
    std::shared_ptr<FakeFullScreenAd> rec_;
    AdEventQueue& queue_;
    const std::vector<std::shared_ptr<FakeFullScreenAd>>& all_;
};

}  // namespace

// ---- banner ----------------------------------------------------------------------------------------

void FakeBannerView::LoadAd(const AdRequest&) {
    // The outcome is taken and loaded_ set at once, while the callback waits for delivery. A
    // failed reload leaves loaded_ as it was, so a view that was filled before still counts as
    // loaded.
    ++loads;
    const FakeLoadOutcome o = next(outcomes_);
    if (o.fill) loaded_ = true;
    const AdError e{o.code, o.message};
    BannerEvents* ev = &events;
    queue_.Post(events.owner, [ev, o, e] {
        if (o.fill) {
            if (ev->OnBannerAdLoaded) ev->OnBannerAdLoaded();
        } else if (ev->OnBannerAdLoadFailed) {
            ev->OnBannerAdLoadFailed(e);
        }
    });
}

// ---- SDK -------------------------------------------------------------------------------------------

int FakeAdsSdk::count(const std::string& call) const { return countPrefix(calls, call); }

FakeAdsSdk::~FakeAdsSdk() {
    // Queued events and keepAlive both hold handles. Dropping them here breaks the cycles between
    // handles and records, which would otherwise never be freed.
    queue.Clear();
    for (const auto& a : fullScreenAds) a->keepAlive.reset();
}

// The outcome is fixed at the call, but started_ changes only when the event runs, so an owner
// that dies first leaves it unchanged. With the script {false, true} the first start fails and the
// second succeeds, as do later ones.
void FakeAdsSdk::Initialize(AdOwnerToken owner, InitializeCallback done) {
    calls.push_back("Initialize");
    ++initializeCalls;
    bool ok = true;
    if (!initOutcomes.empty()) {
        ok = initOutcomes.front();
        initOutcomes.pop_front();
    }
    queue.Post(std::move(owner), [this, ok, done = std::move(done)] {
        started_ = ok;
        InitializationStatus st{"fake: ready"};
        if (done) done(ok ? &st : nullptr);
    });
}

std::shared_ptr<BannerView> FakeAdsSdk::CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) {
    calls.push_back("CreateBannerView(" + adUnitId + "," + AdPositionName(position) + ")");
    auto b = std::make_shared<FakeBannerView>(adUnitId, size, position, queue, bannerLoads);
    banners.push_back(b);
    return b;
}

void FakeAdsSdk::LoadInterstitial(const std::string& adUnitId, const AdRequest&, AdOwnerToken owner, InterstitialLoadCallback done) {
    calls.push_back("LoadInterstitial(" + adUnitId + ")");
    const FakeLoadOutcome o = next(interstitialLoads);
    std::shared_ptr<FakeInterstitial> ad;
    if (o.fill) {
        auto rec = std::make_shared<FakeFullScreenAd>();
        rec->unit = adUnitId;
        // The record is listed as soon as the load is requested, before the callback has delivered
        // the ad.
        fullScreenAds.push_back(rec);
        ad = std::make_shared<FakeInterstitial>(rec, queue, fullScreenAds);
    }
    const AdError e{o.code, o.message};
    // The event owns the ad until delivery. If the owner is gone, the event is dropped and the ad
    // goes with it, leaving only its record. The error pointer is valid just during the callback.
    queue.Post(std::move(owner), [ad, e, done = std::move(done)] {
        if (!done) return;
        if (ad) done(ad, nullptr);
        else done(nullptr, &e);
    });
}

void FakeAdsSdk::LoadRewarded(const std::string& adUnitId, const AdRequest&, AdOwnerToken owner, RewardedLoadCallback done) {
    calls.push_back("LoadRewarded(" + adUnitId + ")");
    const FakeLoadOutcome o = next(rewardedLoads);
    std::shared_ptr<FakeRewarded> ad;
    if (o.fill) {
        auto rec = std::make_shared<FakeFullScreenAd>();
        rec->unit = adUnitId;
        // FinishShown checks this flag before it grants a reward.
        rec->rewarded = true;
        fullScreenAds.push_back(rec);
        ad = std::make_shared<FakeRewarded>(rec, queue, fullScreenAds);
    }
    const AdError e{o.code, o.message};
    queue.Post(std::move(owner), [ad, e, done = std::move(done)] {
        if (!done) return;
        if (ad) done(ad, nullptr);
        else done(nullptr, &e);
    });
}

void FakeAdsSdk::OpenAdInspector(AdOwnerToken owner, AdInspectorCallback done) {
    calls.push_back("OpenAdInspector");
    // Read at the call, so changing the flag before delivery does not affect this request.
    const bool fails = inspectorFails;
    queue.Post(std::move(owner), [fails, done = std::move(done)] {
        const AdError e{AdErrorCode::InternalError, "inspector unavailable"};
        if (done) done(fails ? &e : nullptr);
    });
}

// showAd refuses a second ad while one is up, so the first match is the ad on screen.
FakeFullScreenAd* FakeAdsSdk::onScreen() const {
    for (const auto& a : fullScreenAds)
        if (a->shown && !a->closed) return a.get();
    return nullptr;
}

// Plays the player closing the ad. A rewarded ad watched to the end posts two events, the reward
// and then the close; closed early, it posts the close alone. Returns false when there is nothing
// to finish.
bool FakeAdsSdk::FinishShown(bool watchedToEnd) {
    FakeFullScreenAd* a = onScreen();
    if (a == nullptr || a->events == nullptr) return false;
    // Takes effect at once, so another ad can be shown before the close event is delivered.
    a->closed = true;
    FullScreenEvents* ev = a->events;
    // Moving keepAlive out ends the record's hold on the handle. The events below carry copies, so
    // the slots behind ev last until the final one has run.
    std::shared_ptr<void> keep = std::move(a->keepAlive);
    if (a->rewarded && watchedToEnd && a->onReward)
        queue.Post(ev->owner, [keep, cb = a->onReward, r = reward] { cb(r); });
    queue.Post(ev->owner, [keep, ev] {
        if (ev->OnAdFullScreenContentClosed) ev->OnAdFullScreenContentClosed();
    });
    return true;
}

bool FakeAdsSdk::ClickShown() {
    FakeFullScreenAd* a = onScreen();
    if (a == nullptr || a->events == nullptr) return false;
    FullScreenEvents* ev = a->events;
    // Copied, not moved as in FinishShown, because the ad stays on screen after a click.
    queue.Post(ev->owner, [keep = a->keepAlive, ev] {
        if (ev->OnAdClicked) ev->OnAdClicked();
    });
    return true;
}

// ---- consent -----------------------------------------------------------------------------------------

void FakeConsent::GatherConsent(AdOwnerToken owner, ConsentCallback done) {
    ++gatherCalls;
    // Requests wait here, so with holdGather set a test can act while the form is still open and
    // call Answer later.
    held_.emplace_back(std::move(owner), std::move(done));
    if (!holdGather) Answer();
}

// Posts one event for each held request. The error, status and choice are read when the event
// runs, so a test can still change them between Answer and delivery. An error leaves state and
// answer untouched.
void FakeConsent::Answer() {
    for (auto& [owner, done] : held_) {
        queue.Post(owner, [this, done = std::move(done)] {
            if (gatherError) {
                if (done) done(&*gatherError);
                return;
            }
            state = statusAfterGather;
            answer = choiceAfterGather;
            if (done) done(nullptr);
        });
    }
    held_.clear();
}

// Reports the scripted error, or success when none is set, as it stands at delivery. The stored
// answer does not change.
void FakeConsent::ShowPrivacyOptionsForm(AdOwnerToken owner, ConsentCallback done) {
    ++privacyCalls;
    queue.Post(std::move(owner), [this, done = std::move(done)] {
        if (done) done(privacyError ? &*privacyError : nullptr);
    });
}

// ---- fallback ----------------------------------------------------------------------------------------

int FakeFallbackAds::count(const std::string& call) const { return countPrefix(calls, call); }

// The id and test mode are stored at once, but started_ changes only when the event runs. Whether
// the start fails is fixed at the call.
void FakeFallbackAds::Initialize(const std::string& id, bool test, FallbackInitListener* listener, AdOwnerToken owner) {
    calls.push_back("Initialize(" + id + ")");
    gameId = id;
    testMode = test;
    const bool fails = initFails;
    queue.Post(std::move(owner), [this, listener, fails] {
        started_ = !fails;
        if (listener == nullptr) return;
        if (fails) listener->OnInitializationFailed(FallbackInitError::InternalError, "scripted failure");
        else listener->OnInitializationComplete();
    });
}

// Each placement has its own script, and one without entries left loads successfully.
void FakeFallbackAds::Load(const std::string& placementId, FallbackLoadListener* listener, AdOwnerToken owner) {
    calls.push_back("Load(" + placementId + ")");
    bool ok = true;
    auto it = loadOutcomes.find(placementId);
    if (it != loadOutcomes.end() && !it->second.empty()) {
        ok = it->second.front();
        it->second.pop_front();
    }
    // Set before the callback is delivered. A failed load does not clear it, so an earlier fill
    // can still be shown.
    if (ok) ready[placementId] = true;
    queue.Post(std::move(owner), [listener, placementId, ok] {
        if (listener == nullptr) return;
        if (ok) listener->OnFallbackAdLoaded(placementId);
        else listener->OnFallbackAdFailedToLoad(placementId, FallbackLoadError::NoFill, "scripted no fill");
    });
}

void FakeFallbackAds::Show(const std::string& placementId, FallbackShowListener* listener, AdOwnerToken owner) {
    calls.push_back("Show(" + placementId + ")");
    auto it = ready.find(placementId);
    if (it == ready.end() || !it->second || onScreen) {
        // A busy screen takes precedence over a placement that is not ready. The refusal does not
        // use up the placement's loaded ad.
        const bool busy = onScreen.has_value();
        queue.Post(std::move(owner), [listener, placementId, busy] {
            if (listener)
                listener->OnFallbackShowFailure(placementId, busy ? FallbackShowError::AlreadyShowing : FallbackShowError::NotReady,
                                                busy ? "another ad is on screen" : "not ready");
        });
        return;
    }
    // Each show uses up the load, so the placement needs another one before its next show.
    it->second = false;
    onScreen = placementId;
    showListener_ = listener;
    // Copied for the completion event, since the token itself is moved into the start event below.
    // The listener is a raw pointer guarded only by this token, so it must live at least as long
    // as the owner.
    showOwner_ = owner;
    queue.Post(std::move(owner), [listener, placementId] {
        if (listener) listener->OnFallbackShowStart(placementId);
    });
}

bool FakeFallbackAds::FinishShown(ShowCompletionState state) {
    if (!onScreen) return false;
    const std::string id = *onScreen;
    // Frees the screen before the completion event is delivered, so the next Show can already
    // succeed. The id is copied first because the event still needs it.
    onScreen.reset();
    queue.Post(showOwner_, [l = showListener_, id, state] {
        if (l) l->OnFallbackShowComplete(id, state);
    });
    return true;
}

// ---- together ------------------------------------------------------------------------------------------

void FakeAds::Install() { Services::SetAds(&sdk, &consent, &fallback); }

FakeAds::~FakeAds() {
    // Uninstalls only if this SDK is still the installed one, so a set installed later stays in
    // place.
    if (Services::ads() == &sdk) Services::SetAds(nullptr, nullptr, nullptr);
}

}  // namespace lap
