// Eng::Object: the base of everything a weak handle (Ref<T>) can point at.
// Each object owns a life token; handles watch the token and go null when the
// object is really deleted (at the end of the frame for deferred destroys).
#pragma once

#include <memory>

namespace Eng {

class Object {
public:
    Object() : mLife(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Shared with every Ref to this object; released with the object.
    const std::shared_ptr<char>& LifeToken() const { return mLife; }

private:
    std::shared_ptr<char> mLife;  // expires when the object is deleted
};

}  // namespace Eng
