/*
 * Keeps one shared registry of on-screen controls and their published axis values. A TouchControl
 * handle holds just an id and looks its entry up on each call, because adding or removing controls
 * can move the entries in memory. Readers search by control name instead, and a failed lookup
 * reads as 0.
 */
#include "platform/input/TouchControls.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lap {

namespace {

struct AxisValue {
    std::string name;
    float value = 0.0f;
};

struct Control {
    int id = 0;
    std::string name;
    std::vector<AxisValue> axes;
};

struct Registry {
    std::vector<Control> controls;  // registration order
    int nextId = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

Control* byId(int id) {
    // Id 0 marks a default-constructed or moved-from handle; real ids start at 1.
    if (id == 0) return nullptr;
    for (Control& c : registry().controls)
        if (c.id == id) return &c;
    return nullptr;
}

const Control* latestByName(std::string_view name) {
    const auto& cs = registry().controls;
    // Searches from the newest registration back, so the later of two equal names wins.
    for (auto it = cs.rbegin(); it != cs.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

const std::string kEmpty;

}  // namespace

float TouchControls::GetAxis(std::string_view controlName, std::string_view axisName) {
    const Control* c = latestByName(controlName);
    if (c == nullptr) return 0.0f;
    for (const AxisValue& a : c->axes)
        if (a.name == axisName) return a.value;
    return 0.0f;
}

bool TouchControls::IsRegistered(std::string_view controlName) { return latestByName(controlName) != nullptr; }
int TouchControls::registeredCount() { return static_cast<int>(registry().controls.size()); }

TouchControl::TouchControl(std::string controlName) {
    Registry& r = registry();
    id_ = r.nextId++;
    r.controls.push_back(Control{id_, std::move(controlName), {}});
}

TouchControl::~TouchControl() {
    if (id_ == 0) return;
    auto& cs = registry().controls;
    // Keeps the order of the remaining controls, which latestByName depends on.
    cs.erase(std::remove_if(cs.begin(), cs.end(), [this](const Control& c) { return c.id == id_; }), cs.end());
}

// Clearing the source id stops its destructor from unregistering the control that moved here.
TouchControl::TouchControl(TouchControl&& o) noexcept : id_(o.id_) { o.id_ = 0; }

TouchControl& TouchControl::operator=(TouchControl&& o) noexcept {
    if (this != &o) {
        // Takes over the old registration and removes it at the end of this block. Self-assignment
        // is excluded above, as it would unregister the control.
        TouchControl dying(std::move(*this));
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void TouchControl::SetAxis(std::string_view axisName, float value) {
    Control* c = byId(id_);
    if (c == nullptr) return;
    // Infinities publish 0 like NaN, not the nearest limit; a finite 1.5 becomes 1.
    const float v = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    for (AxisValue& a : c->axes) {
        if (a.name == axisName) {
            a.value = v;
            return;
        }
    }
    c->axes.push_back(AxisValue{std::string(axisName), v});
}

float TouchControl::GetAxis(std::string_view axisName) const {
    const Control* c = byId(id_);
    if (c == nullptr) return 0.0f;
    for (const AxisValue& a : c->axes)
        if (a.name == axisName) return a.value;
    return 0.0f;
}

void TouchControl::Release() {
    // Axis entries are kept, so publishing again after a release allocates nothing.
    if (Control* c = byId(id_))
        for (AxisValue& a : c->axes) a.value = 0.0f;
}

const std::string& TouchControl::controlName() const {
    const Control* c = byId(id_);
    return c != nullptr ? c->name : kEmpty;
}

}  // namespace lap
