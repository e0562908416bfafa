/*
 * Keeps each node's local pose as the source of truth and derives the world pose from it on
 * demand. Writes go to the local values and mark the subtree dirty; world-space reads rebuild the
 * cache through the parent chain first. World-space setters convert into the parent's space and
 * then use the local setters. Writes made during a fixed step also save the earlier local pose,
 * from which the render functions blend a separate drawing pose without touching the cache.
 */
#include "platform/scene/Transform.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

#include <algorithm>

namespace lap {

namespace {
// An axis with almost no scale yields 0 instead of infinity or NaN: (4, 6, 5) over (2, 3, 0) gives
// (2, 2, 0).
Vector3 divSafe(const Vector3& v, const Vector3& s) {
    auto d = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

// Visits the whole subtree on each call, so a pose write costs time in proportion to the number of
// descendants.
void Transform::markDirty() {
    // An already dirty transform has dirty descendants too, but each still needs a new version.
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->markDirty();
}

// Returning early is sound because a clean node has only clean ancestors: markDirty reaches every
// descendant. A direct change to a local field must therefore be followed by markDirty.
void Transform::rebuild() const {
    if (!dirty_) return;
    if (parent_ == nullptr) {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    } else {
        parent_->rebuild();
        worldRotation_ = Quaternion::Normalize(parent_->worldRotation_ * localRotation_);
        worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
        // The offset uses the parent's scale and rotation, not this node's own. With an unrotated
        // parent at x = 10 and scale 2, local x = 3 lands at 16.
        worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * Vector3::Scale(parent_->worldScale_, localPosition_);
    }
    localToWorld_ = Matrix4x4::TRS(worldPosition_, worldRotation_, worldScale_);
    dirty_ = false;
}

// Must run before the local pose is overwritten. Only the first write in a step saves it: if a
// step moves x from 0 to 1 and then to 3, the saved value stays 0, so the blend spans the whole
// step.
void Transform::beforePoseWrite() {
    if (sSteppingNow_ == 0) {
        prevStep_ = 0;  // moved between steps: drawn where it lands
    } else if (prevStep_ != sSteppingNow_) {
        prevLocalPosition_ = localPosition_;
        prevLocalRotation_ = localRotation_;
        prevStep_ = sSteppingNow_;
    }
}

void Transform::setLocalPosition(const Vector3& p) {
    beforePoseWrite();
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(const Quaternion& q) {
    beforePoseWrite();
    localRotation_ = Quaternion::Normalize(q);
    markDirty();
}
// No beforePoseWrite here, since scale is not blended: renderPose takes the current one.
void Transform::setLocalScale(const Vector3& s) {
    localScale_ = s;
    markDirty();
}

Vector3 Transform::position() const {
    rebuild();
    return worldPosition_;
}
Quaternion Transform::rotation() const {
    rebuild();
    return worldRotation_;
}
Vector3 Transform::lossyScale() const {
    rebuild();
    return worldScale_;
}
const Matrix4x4& Transform::localToWorldMatrix() const {
    rebuild();
    return localToWorld_;
}

void Transform::setPosition(const Vector3& p) {
    if (parent_ == nullptr) setLocalPosition(p);
    else setLocalPosition(parent_->InverseTransformPoint(p));
}

void Transform::setRotation(const Quaternion& q) {
    // Cancels the parent's rotation, so that multiplying by it again in rebuild gives back q.
    if (parent_ == nullptr) setLocalRotation(q);
    else setLocalRotation(Quaternion::Inverse(parent_->rotation()) * q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    // Without a parent both values are written together, so the subtree is walked once rather than
    // twice.
    if (parent_ == nullptr) {
        beforePoseWrite();
        localPosition_ = p;
        localRotation_ = Quaternion::Normalize(q);
        markDirty();
    } else {
        setPosition(p);
        setRotation(q);
    }
}

// Composes the chain as rebuild does, but from blended local poses. Each ancestor decides for
// itself whether it blends; one that does not contributes its current local pose. A node that went
// from x = 0 to 4 is drawn at 1 when t is 0.25.
void Transform::renderPose(uint64_t lastStep, float t, Vector3& position, Quaternion& rotation, Vector3& scale) const {
    Vector3 lp = localPosition_;
    Quaternion lr = localRotation_;
    if (interpolating(lastStep)) {
        lp = Vector3::Lerp(prevLocalPosition_, localPosition_, t);
        lr = Quaternion::Slerp(prevLocalRotation_, localRotation_, t);
    }
    if (parent_ == nullptr) {
        position = lp;
        rotation = lr;
        scale = localScale_;
        return;
    }
    Vector3 pp, ps;
    Quaternion pr;
    parent_->renderPose(lastStep, t, pp, pr, ps);
    rotation = Quaternion::Normalize(pr * lr);
    scale = Vector3::Scale(ps, localScale_);
    position = pp + pr * Vector3::Scale(ps, lp);
}

bool Transform::blendedPose(Vector3& position, Quaternion& rotation, Vector3& scale) const {
    const Engine* e = Engine::currentOrNull();
    if (e == nullptr) return false;
    const uint64_t lastStep = e->time().lastFixedStep;
    // Ancestors count too: a child that did not move itself must still be blended when its parent
    // moved. On false the outputs are left unset, and callers use the cached world pose.
    for (const Transform* t = this; t != nullptr; t = t->parent_)
        if (t->interpolating(lastStep)) {
            renderPose(lastStep, e->time().interpolationFactor, position, rotation, scale);
            return true;
        }
    return false;
}

Vector3 Transform::renderPosition() const {
    Vector3 p, s;
    Quaternion r;
    return blendedPose(p, r, s) ? p : position();
}

Quaternion Transform::renderRotation() const {
    Vector3 p, s;
    Quaternion r;
    return blendedPose(p, r, s) ? r : rotation();
}

Matrix4x4 Transform::renderMatrix() const {
    Vector3 p, s;
    Quaternion r;
    return blendedPose(p, r, s) ? Matrix4x4::TRS(p, r, s) : localToWorldMatrix();
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    rebuild();
    return worldPosition_ + worldRotation_ * Vector3::Scale(worldScale_, p);
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    rebuild();
    return worldRotation_ * Vector3::Scale(worldScale_, v);
}

// Undoes TransformPoint in reverse order: translation, rotation, then scale. For a node at x = 10
// with scale 2 and no rotation, world 16 becomes 3.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    rebuild();
    return divSafe(Quaternion::Inverse(worldRotation_) * (p - worldPosition_), worldScale_);
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    if (relativeTo == Space::World) setPosition(position() + delta);
    else setPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const Vector3& eulerDeg, Space relativeTo) {
    const Quaternion e = Quaternion::Euler(eulerDeg);
    // Multiplying on the right turns about the node's own axes, on the left about the world's.
    if (relativeTo == Space::Self) setLocalRotation(localRotation_ * e);
    else setRotation(e * rotation());
}

void Transform::Rotate(const Vector3& axis, float angleDeg, Space relativeTo) {
    if (relativeTo == Space::Self) setLocalRotation(localRotation_ * Quaternion::AngleAxis(angleDeg, axis));
    else setRotation(Quaternion::AngleAxis(angleDeg, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDeg) {
    const Quaternion q = Quaternion::AngleAxis(angleDeg, axis);
    const Vector3 p = point + q * (position() - point);
    SetPositionAndRotation(p, q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    const Vector3 dir = worldPosition - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation is kept.
    if (dir.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Refuse cycles: a transform cannot become a child of its own descendant.
    for (Transform* p = newParent; p != nullptr; p = p->parent_)
        if (p == this) return;
    // Read the world pose before the links change; afterwards a rebuild would go through the new
    // parent.
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    const Vector3 ws = lossyScale();
    prevStep_ = 0;  // the local values change meaning: nothing to blend from
    if (parent_ != nullptr) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
    // Otherwise the local values stay as they are and the object moves with its new parent's
    // frame. The fields are written directly because the setters would save a blend pose again
    // during a step.
    if (worldPositionStays) {
        if (parent_ == nullptr) {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        } else {
            localRotation_ = Quaternion::Normalize(Quaternion::Inverse(parent_->rotation()) * wr);
            localPosition_ = parent_->InverseTransformPoint(wp);
            localScale_ = divSafe(ws, parent_->lossyScale());
        }
    }
    markDirty();
    gameObject().onParentChanged();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Walks one direct child per path segment, taking the first with that name and never backtracking:
// if two children are called "A" and only the second holds "B", "A/B" returns null. An empty path
// also returns null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name == part) {
                next = c;
                break;
            }
        if (next == nullptr) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after the removal, so the largest index means last: moving A in [A, B, C] to 9
    // clamps to 2 and gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

}  // namespace lap
