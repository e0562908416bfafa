#pragma once
// Transform: position, rotation and scale of a GameObject relative to its parent.
// Metres and degrees; left-handed, +X right, +Y up, +Z forward (see core/Quaternion.h).
// World values are cached and rebuilt lazily after a setter here or on an ancestor.
// version() changes whenever the world pose may have changed; physics uses it to tell a game
// teleport from its own write-back. Main thread only.
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/scene/Component.h"

#include <string_view>
#include <vector>

namespace lap {

enum class Space { World, Self };

class Transform final : public Component {
public:
    // Local pose.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalPosition(const Vector3& p);
    void setLocalRotation(const Quaternion& q);
    void setLocalScale(const Vector3& s);
    void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::Euler(e)); }

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    Vector3 lossyScale() const;
    void setPosition(const Vector3& p);
    void setRotation(const Quaternion& q);
    void setEulerAngles(const Vector3& e) { setRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void setForward(const Vector3& f) { setRotation(Quaternion::LookRotation(f)); }

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulerDeg, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angleDeg, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angleDeg);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose (local values change); otherwise local values stay.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Direct child by name; a '/' separated path descends ("Body/Wheels/FL").
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform& other) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);

    uint64_t version() const { return version_; }

    // --- drawing between fixed steps ----------------------------------------------------------------
    // Physics steps at a fixed rate and frames come at the display's, so the renderer and the chase
    // camera draw stepped objects between their last two poses. A transform written during a fixed
    // step (a body the physics moves, a wheel model the driving model turns) keeps the local pose it
    // had before that step's first write, and renderPosition() and friends blend the two by the
    // frame's Time::interpolationFactor(); its children are drawn relative to the blended pose.
    // A write outside a fixed step, a new object and a re-parenting are drawn where they are at once.
    // The game's own reads (position(), rotation(), ...) are never blended: the rules, physics and
    // results see the stepped poses only. Main thread only, like the rest.
    Vector3 renderPosition() const;
    Quaternion renderRotation() const;
    Matrix4x4 renderMatrix() const;
    // From now on drawn at the current pose until the next step moves it (physics calls this for a
    // teleport it finds inside a step).
    void ResetInterpolation() { prevStep_ = 0; }

private:
    friend class GameObject;
    friend class Engine;
    void markDirty();
    void rebuild() const;
    void beforePoseWrite();
    bool interpolating(uint64_t lastStep) const { return prevStep_ != 0 && prevStep_ == lastStep && bornStep_ != prevStep_; }
    void renderPose(uint64_t lastStep, float t, Vector3& position, Quaternion& rotation, Vector3& scale) const;
    // The pose blended between the current engine's last two steps; false (and the pose left
    // alone) when nothing on the way to the root blends (most of a scene: drawn at its own pose,
    // no extra work).
    bool blendedPose(Vector3& position, Quaternion& rotation, Vector3& scale) const;
    // The fixed step running now, numbered across every engine of the process; 0 between steps.
    inline static uint64_t sSteppingNow_ = 0;

    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable bool dirty_ = true;
    mutable Vector3 worldPosition_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 worldScale_{1, 1, 1};
    mutable Matrix4x4 localToWorld_{};
    uint64_t version_ = 1;
    // The local pose before the first write of step prevStep_ (0: none to blend from).
    Vector3 prevLocalPosition_{};
    Quaternion prevLocalRotation_{};
    uint64_t prevStep_ = 0;
    uint64_t bornStep_ = sSteppingNow_;  // made during this step: nothing earlier to blend from
};

}  // namespace lap
