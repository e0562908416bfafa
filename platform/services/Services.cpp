/*
 * Keeps one process-wide pointer per platform service and, on each input poll, lets the installed
 * ones deliver their finished work. The setters only store what they are given and delete nothing,
 * so the installer must keep a service alive until its pointer is replaced or set to null.
 */
#include "platform/services/AdsSdk.h"
#include "platform/services/ConsentManager.h"
#include "platform/services/FallbackAds.h"
#include "platform/services/ServicesSystem.h"

namespace lap {

namespace {
LinkOpener* gLinks = nullptr;
Reachability* gReachability = nullptr;
WebClient* gWeb = nullptr;
AdsSdk* gAds = nullptr;
ConsentManager* gConsent = nullptr;
FallbackAdsService* gFallback = nullptr;
AchievementsService* gAchievements = nullptr;
bool gCovered = false;
}  // namespace

bool Services::screenCovered() { return gCovered; }
void Services::SetScreenCovered(bool covered) { gCovered = covered; }

LinkOpener* Services::links() { return gLinks; }
Reachability* Services::reachability() { return gReachability; }
WebClient* Services::web() { return gWeb; }
AdsSdk* Services::ads() { return gAds; }
ConsentManager* Services::consent() { return gConsent; }
FallbackAdsService* Services::fallbackAds() { return gFallback; }
AchievementsService* Services::achievements() { return gAchievements; }

void Services::Set(LinkOpener* links, Reachability* reachability, WebClient* web) {
    gLinks = links;
    gReachability = reachability;
    gWeb = web;
}

// Replaces all three together: a null argument removes that service instead of keeping the earlier
// one.
void Services::SetAds(AdsSdk* ads, ConsentManager* consent, FallbackAdsService* fallback) {
    gAds = ads;
    gConsent = consent;
    gFallback = fallback;
}

void Services::SetAchievements(AchievementsService* achievements) { gAchievements = achievements; }

void ServicesSystem::OnInputPoll() {
    // Each pointer is fetched just before its use, so a service that a callback swaps or clears is
    // seen by the later steps of the same poll.
    if (WebClient* w = Services::web()) w->DeliverCompleted();
    if (ConsentManager* c = Services::consent()) c->DeliverEvents();
    if (AdsSdk* a = Services::ads()) a->DeliverEvents();
    if (FallbackAdsService* f = Services::fallbackAds()) f->DeliverEvents();
}

}  // namespace lap
