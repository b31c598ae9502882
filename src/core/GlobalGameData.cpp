// The game state, the package configuration file and the parsing of the data packages.
#include "src/core/GlobalGameData.h"

#include <filesystem>

#include "engine/io/Files.h"
#include "engine/io/KeyValueStore.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/SPUtils.h"
#include "src/core/StartupHooks.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/IDataContext.h"
#include "src/data/PackageReader.h"
#include "src/data/RecordJson.h"

namespace Qel {

namespace {

// What the records' helpers see of the running game.
class GameDataContext final : public IDataContext {
public:
    const JGameDataMaps* BaseMaps() const override { return GlobalGameData::MapsData(); }
    const JReadDataMaps* ReadMaps() const override { return GlobalGameData::MapsReadData(); }
    std::string FilesCachePath(bool isRequest) const override {
        return GlobalPath::GetLocalResFileCachePath(isRequest);
    }
    const JUserData* UserData() const override { return GlobalGameData::Instance().UserGameData.get(); }
    // The value is written to disk at once rather than at shutdown. A failed save is only logged,
    // so the caller gets no sign of it.
    void StoreSetting(std::string_view key, std::string_view value) override {
        auto& store = Eng::KeyValueStore::Instance();
        store.SetString(key, value);
        if (auto st = store.Save(); !st) JLog::E("保存设置失败: " + st.error());
    }
};

// Reads, decrypts and parses one data package into `target`. A text the parser rejects
// keeps what `target` held; the caller logs the decrypted text when nothing is in place.
template <class T>
void LoadPackage(const std::string& path, std::shared_ptr<T>& target, std::string& plainOut,
                 const char* parseFailLog) {
    // Three stages follow: read, decrypt, parse. Each failure is logged and returns early, so the
    // caller judges the outcome by whether `target` is set.
    auto text = PackageReader::ReadText(path);
    if (!text) {
        JLog::E(parseFailLog + text.error());
        return;
    }
    auto plain = AesEncryptUtil::Decrypt(*text, AesEncryptUtil::Key);
    if (!plain) {
        JLog::E(parseFailLog + plain.error());
        return;
    }
    // Handed out before parsing, so the caller can still log the text when the parser rejects it.
    // A read or decrypt failure returns earlier and leaves `plainOut` as it came in.
    plainOut = *plain;
    // Parsing fills a fresh object, and `target` is replaced only after success. A package that
    // fails halfway therefore never shows up as a partly filled record.
    auto parsed = std::make_shared<T>();
    if (plainOut.empty()) return;  // an empty text is no record
    if (auto st = RecordJson::FromJsonInto(plainOut, *parsed); !st) {
        JLog::E(parseFailLog + st.error());
        return;
    }
    target = std::move(parsed);
}

}  // namespace

// Only these two pointers start non-null; the configuration and both packages stay null until they
// are loaded.
GlobalGameData::GlobalGameData()
    : GameTempData(std::make_shared<JTempData>()), UserGameData(std::make_shared<JUserData>()) {}

GlobalGameData& GlobalGameData::Instance() {
    static GlobalGameData instance;
    return instance;
}

void GlobalGameData::InstallDataContext() {
    // The context holds no state of its own and looks up GlobalGameData on each call, so one
    // installation keeps working after packages or user data are replaced.
    DataContext::Set(std::make_shared<GameDataContext>());
}

void GlobalGameData::ResetForTests() {
    // Assigning over the singleton keeps its address, so references from Instance() stay valid.
    // Raw pointers from MapsData() or MapsReadData() do not keep the old packages alive.
    Instance() = GlobalGameData();
    SPUtils::ResetCache();
}

void GlobalGameData::Init() {
    auto& hooks = StartupHooks::Get();
    // A missing key reads as 1, which makes the first start apply the default volumes. The stored
    // 0 then keeps later starts from overwriting what the player chose.
    if (SPUtils::GetInt("sp_first_open", 1) == 1) {
        if (hooks.SetAudioVolumes) hooks.SetAudioVolumes(0.3f, 0.8f);
        SPUtils::SetInt("sp_first_open", 0);
        if (auto st = Eng::KeyValueStore::Instance().Save(); !st) JLog::E("保存设置失败: " + st.error());
    }
    const int speed = SPUtils::GetInt("sp_text_speed", 50);
    // The hook receives the complement to 100: a stored 80 arrives as 20, and the default 50 stays
    // 50.
    if (hooks.SetTextSpeed) hooks.SetTextSpeed(100 - speed);
    ReadConfig();
}

std::string GlobalGameData::GetOriginConfigFilePath() {
    return GlobalPath::GetLocalResPath(false) + ConfigFileName;
}

std::shared_ptr<JPackConfigInfo> GlobalGameData::ReadConfig() {
    const std::string path = GetOriginConfigFilePath();
    // The result can be dropped: WriteConfig logs its own failure, and the read below then runs
    // into the missing file and reports that too.
    if (!std::filesystem::exists(path)) (void)WriteConfig(JPackConfigInfo{});
    auto text = PackageReader::ReadText(path);
    if (!text) {
        JLog::E(text.error());
        // ConfigInfo is untouched here, so this is the previous configuration, or null if none was
        // ever read.
        return ConfigInfo;
    }
    auto parsed = PackageReader::ParseConfig(*text);
    if (!parsed) {
        JLog::E(parsed.error());
        return ConfigInfo;
    }
    // A new object is put in place instead of changing the old one, so holders of the earlier
    // shared_ptr keep a consistent configuration.
    ConfigInfo = std::make_shared<JPackConfigInfo>(std::move(*parsed));
    return ConfigInfo;
}

Eng::Status GlobalGameData::WriteConfig(const JPackConfigInfo& data) {
    const std::string path = GetOriginConfigFilePath();
    JLog::I("创建配置文件：" + path);
    const std::string line = AesEncryptUtil::Encrypt(RecordJson::ToJson(data), AesEncryptUtil::Key) + "\n";
    auto st = Eng::WriteFileAtomic(path, line);
    if (!st) JLog::E("写入配置文件失败：" + path + " " + st.error());
    return st;
}

bool GlobalGameData::InitMapData() {
    // ReadConfig() has to run first, since the paths of both packages come from ConfigInfo.
    if (!ConfigInfo || ConfigInfo->BaseDat.empty()) {
        JLog::E("初始化基础数据包失败，找不到路径");
        return false;
    }
    std::string plain;
    LoadPackage(ConfigInfo->MapPath(), GameDataMaps, plain, "初始化基本数据失败:");
    // This tests presence, not the success of this load: after a failed reload an earlier package
    // is still in place and counts.
    if (!GameDataMaps) {
        JLog::E("初始化基本数据失败:" + plain);
        return false;
    }
    JLog::I("初始化基本数据成功");

    // Returning false from here on leaves the base package loaded; only the reading package is
    // absent.
    if (ConfigInfo->ReadDat.empty()) {
        JLog::E("初始化阅读数据包失败，找不到路径");
        return false;
    }
    // Without this, a reading package that cannot be read or decrypted would be logged with the
    // base package's text.
    plain.clear();
    LoadPackage(ConfigInfo->ReadMapPath(), ReadDataMaps, plain, "初始化阅读数据失败");
    if (ReadDataMaps) {
        JLog::I("初始化阅读数据成功");
        return true;
    }
    JLog::E("初始化阅读数据失败" + plain);
    return false;
}

std::string GlobalGameData::GetUserId() {
    // The local shared_ptr keeps the temporary data alive while the uid is read, even if
    // SetTempData replaces it.
    auto temp = Instance().GameTempData;
    if (!temp || !temp->UserInfo) return "";
    return std::to_string(temp->UserInfo->uid);
}

}  // namespace Qel
