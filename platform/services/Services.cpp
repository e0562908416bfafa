#include "platform/services/ServicesSystem.h"

namespace lap {

namespace {
LinkOpener* gLinks = nullptr;
Reachability* gReachability = nullptr;
WebClient* gWeb = nullptr;
}  // namespace

LinkOpener* Services::links() { return gLinks; }
Reachability* Services::reachability() { return gReachability; }
WebClient* Services::web() { return gWeb; }
void Services::Set(LinkOpener* links, Reachability* reachability, WebClient* web) {
    gLinks = links;
    gReachability = reachability;
    gWeb = web;
}

}  // namespace lap
