// A headless reading-screen frame: the shared-screen scene with the reading scripts, the
// media components and the picture and video panels registered, a data context holding
// the roles and chapters a test gives it, and the reading panel's template instantiated
// on the screen layer.
#pragma once

#include <memory>
#include <string>

#include "src/data/IDataContext.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JReadDataMaps.h"
#include "src/data/JUserData.h"
#include "tests/src/ui/UITestScene.h"

namespace Eng {
class Node;
}

namespace QelTest {

class ReadingDataContext : public Qel::IDataContext {
public:
    std::shared_ptr<Qel::JGameDataMaps> base = std::make_shared<Qel::JGameDataMaps>();  // roles
    std::shared_ptr<Qel::JReadDataMaps> read = std::make_shared<Qel::JReadDataMaps>();  // chapters
    std::shared_ptr<Qel::JUserData> user = std::make_shared<Qel::JUserData>();          // openroles
    std::string cacheDir;                                                               // files cache

    const Qel::JGameDataMaps* BaseMaps() const override { return base.get(); }
    const Qel::JReadDataMaps* ReadMaps() const override { return read.get(); }
    std::string FilesCachePath(bool isRequest) const override {
        return std::string(isRequest ? "file://" : "") + cacheDir;
    }
    const Qel::JUserData* UserData() const override { return user.get(); }
};

class ReadingTestScene : public UITestScene {
protected:
    void SetUp() override;
    void TearDown() override;

    // The reading panel's template on the screen layer (made on first use).
    Eng::Node* ReadPanel();
    // A record parsed from JSON (the test fails on bad JSON).
    template <class T>
    static std::shared_ptr<T> Make(const std::string& json);

    std::shared_ptr<ReadingDataContext> ctx;  // installed for the test

private:
    Eng::Node* mReadPanel = nullptr;  // see ReadPanel()
};

}  // namespace QelTest

#include "src/data/RecordJson.h"

template <class T>
std::shared_ptr<T> QelTest::ReadingTestScene::Make(const std::string& json) {
    auto r = Qel::RecordJson::FromJson<T>(json);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::make_shared<T>(std::move(r).value()) : nullptr;
}
