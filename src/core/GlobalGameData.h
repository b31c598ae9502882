// GlobalGameData: the process-wide game state: the package configuration, the parsed
// data packages, this run's temporary state and the player's account data.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "src/data/JConfigData.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JPackConfigInfo.h"
#include "src/data/JReadDataMaps.h"
#include "src/data/JTempData.h"
#include "src/data/JUserData.h"

namespace Qel {

class GlobalGameData {
public:
    // The state, created on first use with empty temporary and user data.
    static GlobalGameData& Instance();

    std::shared_ptr<JConfigData>
        GlobalConfigData;  // contact configuration of the update check; null until it arrives
    std::shared_ptr<JPackConfigInfo>
        ConfigInfo;  // package configuration of "config.json"; null before the first read
    std::shared_ptr<JGameDataMaps> GameDataMaps;  // parsed base data package; null until InitMapData succeeds
    std::shared_ptr<JReadDataMaps>
        ReadDataMaps;                         // parsed reading data package; null until InitMapData succeeds
    std::shared_ptr<JTempData> GameTempData;  // state of this run, never stored
    std::shared_ptr<JUserData> UserGameData;  // the player's account data as the server last returned it

    static inline int Language = 40;  // text language: simplified Chinese, fixed
    static constexpr const char* ConfigFileName = "config.json";

    static JGameDataMaps* MapsData() { return Instance().GameDataMaps.get(); }
    static JReadDataMaps* MapsReadData() { return Instance().ReadDataMaps.get(); }
    static JConfigData* ConfigData() { return Instance().GlobalConfigData.get(); }
    static std::shared_ptr<JTempData> TempData() { return Instance().GameTempData; }
    static void SetTempData(std::shared_ptr<JTempData> data) { Instance().GameTempData = std::move(data); }
    static std::shared_ptr<JUserData> UserData() { return Instance().UserGameData; }
    static void SetUserData(std::shared_ptr<JUserData> data) { Instance().UserGameData = std::move(data); }
    static std::shared_ptr<JPackConfigInfo> PConfigInfo() { return Instance().ConfigInfo; }
    static void SetPConfigInfo(std::shared_ptr<JPackConfigInfo> info) {
        Instance().ConfigInfo = std::move(info);
    }

    // First-start defaults, the text speed, then ReadConfig().
    void Init();
    // The package configuration now in force: "config.json" read again, or the previous
    // one when the file cannot be read (a missing file is first written with defaults).
    std::shared_ptr<JPackConfigInfo> ReadConfig();
    // Replaces "config.json". The new file is written beside the old one and renamed
    // over it, so a failure (a full disk) leaves the previous configuration in place;
    // the failure is logged and returned.
    static Eng::Status WriteConfig(const JPackConfigInfo& data);
    // Parses both data packages; true when both are in place.
    bool InitMapData();
    // The data directory + "config.json".
    static std::string GetOriginConfigFilePath();
    // The logged-in user's uid in decimal; "" without temporary data or user.
    static std::string GetUserId();

    // Installs this state as the records' data context (the files cache, the packages).
    static void InstallDataContext();
    // Back to a freshly created state (tests).
    static void ResetForTests();

private:
    GlobalGameData();
};

}  // namespace Qel
