// Common::Platform::MobilePlatform: the phone start-up's rule: packed data packages newer
// than the installed ones are copied into the files cache and their configuration is
// adopted; an unpacked update (UIUnZipResAssetDone) is adopted the same way.
#pragma once

#include "src/platform/startup/InitPlatform.h"

namespace Common::Platform {

class MobilePlatform : public InitPlatform {
public:
    static inline MobilePlatform* mobilePlatform = nullptr;  // the start-up of the run
    static constexpr const char* DATA_CHECK_FAILED = "安装包数据校验失败，请重新安装";
    static constexpr double READ_TIMEOUT_SECONDS = 5;

    void ProcessMsg(int eventId, Qel::MsgBase& msg) override;
    // True when the installed configuration is at least as new as the packed one.
    static bool InstalledIsCurrent(const Qel::JPackConfigInfo* installed, const Qel::JPackConfigInfo& packed);
    // Makes `config` the installed configuration, writes config.json, sends InitPlatformDone.
    static void Adopt(std::shared_ptr<Qel::JPackConfigInfo> config);

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnStarted() override;
    void OnPackedConfig(std::shared_ptr<Qel::JPackConfigInfo> packed) override;

private:
    void CopyPackedData(std::shared_ptr<Qel::JPackConfigInfo> packed);
};

}  // namespace Common::Platform
