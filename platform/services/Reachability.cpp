/*
 * Walks the system's interface list and stops at the first usable IPv4 or IPv6 address; a failed
 * query counts as no network.
 */
#include "platform/services/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace lap {

NetworkReachability SystemReachability::Current() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    NetworkReachability r = NetworkReachability::NotReachable;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // getifaddrs can list an interface that has no address, so this test must come before
        // sa_family is read.
        if (i->ifa_addr == nullptr) continue;
        if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const int family = i->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) {
            r = NetworkReachability::ReachableViaLocalAreaNetwork;
            break;
        }
    }
    freeifaddrs(list);
    return r;
}

}  // namespace lap
