// NetImageRes: "netimage:" + a web address, a picture fetched over http or https
// (certificates checked by the HTTP client, at most MAX_BYTES) and decoded on a worker
// thread into a texture. Other schemes are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/res/framework/Res.h"

namespace Qel {

class NetImageRes final : public Res {
public:
    static inline const std::string Tag = "netimage:";
    static constexpr int64_t MAX_BYTES = 16 * 1024 * 1024;  // larger answers are refused
    static constexpr double TIMEOUT_SECONDS = 15;           // whole transfer
    static std::shared_ptr<NetImageRes> Allocate();

    NetImageRes() = default;
    const std::string& Url() const { return mUrl; }
    void DoLoadAsync(std::function<void()> finish) override;
    float Progress() const override { return mRequest ? mProgress : 0.0f; }
    void Recycle2Cache() override;

protected:
    void OnReset(const std::string& name) override { mUrl = name.substr(Tag.size()); }

private:
    std::string mUrl;        // the web address (name minus the tag)
    uint64_t mRequest = 0;   // the pending request, 0 when none
    float mProgress = 0.0f;  // download progress
};

}  // namespace Qel
