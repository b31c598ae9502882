// Platform::IJavaCalls: the few Java calls the Android bridge makes, behind an interface
// of our own so the bridge does not depend on a JNI binding: construct an object of a
// class, then call methods by name on the object held in the class's static field. Every
// call returns when the Java method has returned. The Android port installs a JNI
// implementation; tests install a recording one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Platform {

// A Java argument or result: nothing (void), boolean, int, long or string.
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, std::string>;

// The result type a call asks for.
enum class eJavaType { Void, Boolean, Int, Long, String };

class IJavaCalls {
public:
    virtual ~IJavaCalls() = default;
    // Constructs an object of `className` with no arguments.
    virtual void NewObject(const std::string& className) = 0;
    // Calls `method` on the object in `className`'s static field `field`.
    virtual JavaValue CallStatic(const std::string& className, const std::string& field,
                                 const std::string& method, eJavaType result,
                                 const std::vector<JavaValue>& args) = 0;

    // The installed calls, or null (no Java side: calls are logged and give defaults).
    static std::shared_ptr<IJavaCalls> Current() { return sCurrent; }
    static void Install(std::shared_ptr<IJavaCalls> calls) { sCurrent = std::move(calls); }

private:
    static inline std::shared_ptr<IJavaCalls> sCurrent;  // the Android port's JNI binding
};

}  // namespace Platform
