// LocalTextRes: "text:" assets, a UTF-8 text file of the files cache (downloaded over
// packed), read as a "file://" address through the HTTP client with a 5 s time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/res/framework/Res.h"

namespace Qel {

class LocalTextRes final : public Res {
public:
    static inline const std::string Tag = "text:";
    static std::shared_ptr<LocalTextRes> Allocate();

    LocalTextRes() = default;
    const std::string& FullPath() const { return mFullPath; }
    void DoLoadAsync(std::function<void()> finish) override;
    void Recycle2Cache() override;

    std::string ResultText;  // the file's text once loaded

protected:
    void OnReset(const std::string& name) override { mFullPath = name.substr(Tag.size()); }
    void OnRecycled() override { ResultText.clear(); }

private:
    std::string mFullPath;  // the relative path (name minus the tag)
    uint64_t mRequest = 0;  // the pending request, 0 when none
};

}  // namespace Qel
