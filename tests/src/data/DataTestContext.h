// A data context for tests: packages built in the test, a fixed files-cache path, and a
// log capture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/data/DataLog.h"
#include "src/data/IDataContext.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JReadDataMaps.h"
#include "src/data/JUserData.h"
#include "src/data/RecordJson.h"

namespace QelTest {

class TestContext : public Qel::IDataContext {
public:
    std::shared_ptr<Qel::JGameDataMaps> base;                 // base package, may be null
    std::shared_ptr<Qel::JReadDataMaps> read;                 // reading package, may be null
    std::shared_ptr<Qel::JUserData> user;                     // player data, may be null
    std::vector<std::pair<std::string, std::string>> stored;  // settings written
    std::string cacheDir = "/data/CS/FilesCache/";            // the files-cache directory

    const Qel::JGameDataMaps* BaseMaps() const override { return base.get(); }
    const Qel::JReadDataMaps* ReadMaps() const override { return read.get(); }
    std::string FilesCachePath(bool isRequest) const override {
        return std::string(isRequest ? "file://" : "") + cacheDir;
    }
    const Qel::JUserData* UserData() const override { return user.get(); }
    void StoreSetting(std::string_view key, std::string_view value) override {
        stored.emplace_back(std::string(key), std::string(value));
    }
};

// Installs a TestContext and captures data log lines for the life of the object.
struct ContextScope {
    std::shared_ptr<TestContext> ctx = std::make_shared<TestContext>();
    std::vector<std::string> errors;  // error lines logged

    ContextScope() {
        Qel::DataContext::Set(ctx);
        Qel::DataLog::SetHook([this](Qel::DataLogLevel level, std::string_view text) {
            if (level == Qel::DataLogLevel::Error) errors.emplace_back(text);
        });
    }
    ~ContextScope() {
        Qel::DataContext::Set(nullptr);
        Qel::DataLog::SetHook(nullptr);
    }
    template <class T>
    static std::shared_ptr<T> Make(const std::string& json) {
        auto r = Qel::RecordJson::FromJson<T>(json);
        return r.ok() ? std::make_shared<T>(std::move(r).value()) : nullptr;
    }
};

}  // namespace QelTest
