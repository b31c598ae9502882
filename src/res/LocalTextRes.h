// LocalTextRes: "text:" assets, a UTF-8 text file of the files cache (downloaded over
// packed), read as a "file://" address through the HTTP client with a 5 s time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/res/FileCacheRes.h"

namespace Qel {

class LocalTextRes final : public FileCacheRes {
public:
    static inline const std::string Tag = "text:";
    static std::shared_ptr<LocalTextRes> Allocate();

    LocalTextRes() = default;
    void DoLoadAsync(std::function<void()> finish) override;
    void Recycle2Cache() override;

    std::string ResultText;  // the file's text once loaded

protected:
    void OnReset(const std::string& name) override { SetPathFromName(name, Tag); }
    void OnRecycled() override { ResultText.clear(); }
};

}  // namespace Qel
