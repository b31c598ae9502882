// Eng::Ref<T>: a weak handle to a Node or Component. It reads as null once the
// object has been deleted, so late callbacks ("if the panel still exists") can
// check it instead of touching freed memory.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/scene/Object.h"

namespace Eng {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : mPtr(object) {
        if (object) mLife = static_cast<const Object*>(object)->LifeToken();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The object, or null once it has been deleted.
    T* Get() const { return mLife.expired() ? nullptr : mPtr; }
    bool IsAlive() const { return !mLife.expired(); }
    explicit operator bool() const { return IsAlive(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    void Reset() {
        mPtr = nullptr;
        mLife.reset();
    }

    // The same object seen as U, or an empty handle when it is not a U (or gone).
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* mPtr = nullptr;          // valid only while mLife has not expired
    std::weak_ptr<char> mLife;  // the object's life token
};

}  // namespace Eng
