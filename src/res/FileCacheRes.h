// FileCacheRes: the base of the asset kinds read from the files cache (downloaded over
// packed) through the HTTP client with a 5 s time-out: the path after the tag, the pending
// request and the failures every such read shares. The kinds decode the body.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "src/res/framework/Res.h"

namespace Eng {
struct HttpResponse;
}

namespace Qel {

class FileCacheRes : public Res {
public:
    const std::string& FullPath() const { return mFullPath; }

protected:
    // The log lines of one kind for the failures every read shares.
    struct ReadTexts {
        // A path with no file or a failed transfer: the error and the path or address.
        std::function<std::string(const std::string& error, const std::string& where)> failed;
        std::string notDone;  // told with the path when the read ended with no answer at all
        // When set: a completion that finds no reference left fails at once and is told with
        // the path (stale ones too); when empty the kind checks the references itself.
        std::string released;
    };
    // Takes a body that arrived for the current load (main thread); must call `finish`.
    using BodyHandler = std::function<void(Eng::HttpResponse& resp, const std::string& address,
                                           std::function<void()> finish)>;

    FileCacheRes() = default;
    // The path part of a name: the rest after the kind's tag.
    void SetPathFromName(const std::string& name, const std::string& tag) {
        mFullPath = name.substr(tag.size());
    }
    // Reads the file of FullPath(): failures are logged with `texts`, marked failed and
    // finished here; a body for the current load goes to `onBody`.
    void ReadFromCache(std::function<void()> finish, const ReadTexts& texts, BodyHandler onBody,
                       std::function<void(int64_t received, int64_t total)> onProgress = {});
    // True while a request is pending.
    bool Requesting() const { return mRequest != 0; }

    std::string mFullPath;  // the relative path (name minus the tag)

private:
    uint64_t mRequest = 0;  // the pending request, 0 when none
};

}  // namespace Qel
