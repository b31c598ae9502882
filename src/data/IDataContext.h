// IDataContext: what the records' helpers need from the running game (the loaded data
// packages, the player's data, the files-cache directory, the settings store). The game
// installs its implementation at start-up; the server and tools run without one and get
// empty answers, so the records depend on nothing above them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Qel {

struct JGameDataMaps;
struct JReadDataMaps;
struct JUserData;

class IDataContext {
public:
    virtual ~IDataContext() = default;
    // The parsed base data package, or null before it is loaded.
    virtual const JGameDataMaps* BaseMaps() const = 0;
    // The parsed reading data package, or null before it is loaded.
    virtual const JReadDataMaps* ReadMaps() const = 0;
    // The files-cache directory (data directory + /CS/FilesCache/, with the trailing
    // separator); with "file://" in front when `isRequest`.
    virtual std::string FilesCachePath(bool isRequest) const = 0;
    // The player's account data, or null before it arrives.
    virtual const JUserData* UserData() const { return nullptr; }
    // Stores an encrypted settings record under `key` and flushes the store.
    virtual void StoreSetting(std::string_view key, std::string_view value) {}
};

class DataContext {
public:
    // Installs the game's context (null removes it).
    static void Set(std::shared_ptr<IDataContext> context);
    // The installed context, or null.
    static IDataContext* Get();

    static const JGameDataMaps* BaseMaps();
    static const JReadDataMaps* ReadMaps();
    static std::string FilesCachePath(bool isRequest);
    static const JUserData* UserData();
};

}  // namespace Qel
