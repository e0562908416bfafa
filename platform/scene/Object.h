#pragma once
// Object: what GameObjects and Components share, a name of life. Ref<T> is the checked handle
// that a component keeps to another object: it reads as null once that object is destroyed, so
// a reference can never dangle (see DESIGN: references between components are non-owning).
// Main thread only.
#include <memory>
#include <string>

namespace lap {

class Object {
public:
    Object() : life_(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The token Ref<T> watches; reset when the object is destroyed.
    const std::shared_ptr<void>& lifeToken() const { return life_; }
    bool isAlive() const { return life_ != nullptr; }

protected:
    void expire() { life_.reset(); }

private:
    std::shared_ptr<void> life_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = p->lifeToken();
    }
    template <typename U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return (ptr_ != nullptr && !life_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Ref(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

}  // namespace lap
