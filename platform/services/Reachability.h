#pragma once
// Internet reachability as the device reports it: no network, a carrier data network, or a local
// network. It says whether trying is worthwhile, not that a server will answer.
// Main thread only.
namespace lap {

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class Reachability {
public:
    virtual ~Reachability() = default;
    virtual NetworkReachability Current() const = 0;
};

// Looks for a network interface other than loopback that is up and has an address.
class SystemReachability final : public Reachability {
public:
    NetworkReachability Current() const override;
};

// Headless twin: reports what the test sets.
class FixedReachability final : public Reachability {
public:
    explicit FixedReachability(NetworkReachability r = NetworkReachability::NotReachable) : value(r) {}
    NetworkReachability Current() const override { return value; }
    NetworkReachability value;
};

}  // namespace lap
