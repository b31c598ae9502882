// Common::Platform::MobilePlatform: version comparison and copying the packed packages.
#include "src/platform/startup/MobilePlatform.h"

#include <filesystem>

#include "engine/io/Files.h"
#include "engine/io/Http.h"
#include "engine/io/Paths.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/UIMsg.h"
#include "src/data/RecordJson.h"

namespace Common::Platform {

namespace {
// Decides whether the data packed with the app replaces the installed data. OnPackedConfig
// compares versions and either answers at once or starts CopyPackedData, which reads two files in
// turn, writes both to the cache and then calls Adopt. An unpacked update arrives through
// ProcessMsg and goes straight to Adopt. Adopt updates memory, then config.json, then sends the
// done message. A failed data read or copy ends in the exit popup with nothing adopted.
constexpr const char* TAG = "MobilePlatform";

// Reads a packed file as text with the 5 s limit; "" (after the log line) when it fails.
void ReadPacked(const std::string& path, std::function<void(std::string)> done) {
    Eng::HttpRequest req;
    req.url = "file://" + path;
    req.timeoutSeconds = MobilePlatform::READ_TIMEOUT_SECONDS;
    req.onDone = [path, done](Eng::HttpResponse& resp) {
        if (resp.ok()) {
            done(std::move(resp.body));
            return;
        }
        // Leaving out the first letter matches both "Timeout" and "timeout". The test only picks
        // the log line, since both branches go on to report "".
        if (resp.status == 0 && resp.error.find("imeout") != std::string::npos)
            Qel::JLog::E("加载文件没完成, 路径：" + path, TAG);
        else
            Qel::JLog::E("加载文件错误：" + resp.ErrorText() + ", 路径：" + path, TAG);
        done("");
    };
    Eng::HttpClient::Instance().Send(std::move(req));
}
}  // namespace

void MobilePlatform::Awake() {
    InitPlatform::Awake();
    // The base Awake may have requested removal, so only a start-up that stays is published.
    if (!IsDestroyPending()) mobilePlatform = this;
}

void MobilePlatform::OnDestroy() {
    // Cleared only while it still points here, so destroying an older instance does not wipe a
    // newer one's entry.
    if (mobilePlatform == this) mobilePlatform = nullptr;
    InitPlatform::OnDestroy();
}

void MobilePlatform::OnStarted() {
    InitAnalytics();
    RegisterMsg(Qel::EventUI::UIUnZipResAssetDone);
}

void MobilePlatform::ProcessMsg(int eventId, Qel::MsgBase& msg) {
    if (eventId != Qel::EventUI::UIUnZipResAssetDone) {
        InitPlatform::ProcessMsg(eventId, msg);
        return;
    }
    auto* ui = dynamic_cast<Qel::UIMsg*>(&msg);
    const auto* config = ui ? ui->DataAs<std::shared_ptr<Qel::JPackConfigInfo>>() : nullptr;
    // Covers a message that is not a UIMsg, a payload of another type and a null configuration.
    if (!config || !*config) {
        Qel::JLog::E("UIUnZipResAssetDone without a package configuration", TAG);
        return;
    }
    Qel::JLog::I("解压更新：" + Qel::RecordJson::ToJson(**config), TAG);
    Adopt(*config);
}

bool MobilePlatform::InstalledIsCurrent(const Qel::JPackConfigInfo* installed,
                                        const Qel::JPackConfigInfo& packed) {
    // Both versions must reach the packed ones. Installed 5 and 7 against packed 5 and 7 is
    // current; installed 6 and 6 is not, because the second number is behind. A null configuration
    // counts as outdated.
    return installed && installed->ResVersion >= packed.ResVersion &&
           installed->DatVersion >= packed.DatVersion;
}

void MobilePlatform::Adopt(std::shared_ptr<Qel::JPackConfigInfo> config) {
    Qel::GlobalGameData::SetPConfigInfo(config);
    // A failed write is only logged: the configuration is already set in memory and the done
    // message still goes out.
    if (auto st = Qel::GlobalGameData::WriteConfig(*config); !st)
        Qel::JLog::E("config.json: " + st.error(), TAG);
    SendDone(config);
}

void MobilePlatform::OnPackedConfig(std::shared_ptr<Qel::JPackConfigInfo> packed) {
    if (InstalledIsCurrent(Qel::GlobalGameData::PConfigInfo().get(), *packed)) {
        SendDone(packed);
        return;
    }
    CopyPackedData(packed);
}

void MobilePlatform::CopyPackedData(std::shared_ptr<Qel::JPackConfigInfo> packed) {
    const std::string from = GlobalPath::GetAssetsFilesCachePath(true);
    // Holds the first file's text until the second read reports, which may be after this function
    // has returned.
    auto base = std::make_shared<std::string>();
    Eng::Ref<MobilePlatform> self(this);
    ReadPacked(from + packed->BaseDat, [self, packed, from, base](std::string baseText) {
        if (!self) return;
        *base = std::move(baseText);
        ReadPacked(from + packed->ReadDat, [self, packed, base](std::string readText) {
            if (!self) return;
            // A failed read arrives as "", so this check covers both files; the second is read
            // even when the first failed.
            if (base->empty() || readText.empty()) {
                ShowExitPopup(DATA_CHECK_FAILED);
                return;
            }
            // The names come from the packed configuration: each must stay inside the cache.
            const std::filesystem::path root = GlobalPath::GetDataFilesCachePath(false);
            for (const auto& [name, text] :
                 {std::pair{packed->BaseDat, *base}, std::pair{packed->ReadDat, readText}}) {
                auto target = Eng::ConfinedPath(root, name);
                Eng::Status st = target.ok() ? Eng::EnsureDir(target.value().parent_path())
                                             : Eng::Status(Eng::Fail(target.error()));
                if (st.ok()) st = Eng::WriteFileAtomic(target.value(), text);
                if (!st) {
                    Qel::JLog::E("拷贝数据失败：" + st.error(), TAG);
                    ShowExitPopup(DATA_CHECK_FAILED);
                    // Stopping here leaves the installed configuration as it was, even if the
                    // first file is already written, so the next comparison asks for the copy
                    // again.
                    return;
                }
            }
            Qel::JLog::I("拷贝基础数据和阅读数据完毕", TAG);
            Adopt(packed);
        });
    });
}

}  // namespace Common::Platform
