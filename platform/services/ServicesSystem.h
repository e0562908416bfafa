#pragma once
// The platform services the game reaches (links, reachability, downloads) and the EngineSystem that
// delivers finished downloads on the main thread at the start of every frame.
#include "platform/scene/EngineSystem.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/Reachability.h"
#include "platform/services/WebClient.h"

namespace lap {

class Services {
public:
    // The current services; any of them may be null (a build or test without them).
    static LinkOpener* links();
    static Reachability* reachability();
    static WebClient* web();
    static void Set(LinkOpener* links, Reachability* reachability, WebClient* web);
};

class ServicesSystem final : public EngineSystem {
public:
    void OnInputPoll() override {
        if (WebClient* w = Services::web()) w->DeliverCompleted();
    }
};

}  // namespace lap
