// IDisposable: a handle to running work; disposing it cancels the work and its callbacks.
#pragma once

namespace Qel {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

}  // namespace Qel
