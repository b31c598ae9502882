// Eng::Result<T>: the value of an operation that can fail, or the text of why it failed.
// Files, JSON, network and shaders return this; the caller decides what to do.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace Eng {

// Why an operation failed, in words fit for a log line.
struct Error {
    std::string message;
};

inline Error Fail(std::string message) {
    return Error{std::move(message)};
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : mData(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : mData(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return mData.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(mData);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(mData);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(mData));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // The value, or `fallback` when the operation failed.
    T value_or(T fallback) const& { return ok() ? std::get<0>(mData) : std::move(fallback); }

    const std::string& error() const {
        assert(!ok());
        return std::get<1>(mData).message;
    }

private:
    std::variant<T, Error> mData;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : mError(std::move(error.message)), mFailed(true) {}

    bool ok() const { return !mFailed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return mError; }

private:
    std::string mError;
    bool mFailed = false;
};

using Status = Result<void>;

}  // namespace Eng
