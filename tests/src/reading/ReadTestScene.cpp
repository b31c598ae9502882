// ReadTestScene: shared set-up of the reading tests.
#include "tests/src/reading/ReadTestScene.h"

#include <fstream>
#include <iostream>

#include "engine/core/Time.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/MediaComponents.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/Ana.h"
#include "src/core/GlobalGameData.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/data/PackageReader.h"
#include "src/reading/CameraEffectManager.h"
#include "src/reading/InstallReadingPanel.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelReadOption.h"
#include "src/reading/ReadingComponents.h"
#include "src/reading/TypewriterText.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "src/ui/popups/UIToast.h"

namespace QelTest {

using namespace Qel;

namespace {

// The analytics service of the platform, as far as these tests need it: it keeps what
// it is given.
class RecordingAnalytics : public IAnalyticsService {
public:
    // The list is shared with the test, so the events stay readable after the service is taken
    // away again.
    explicit RecordingAnalytics(std::shared_ptr<std::vector<std::string>> events)
        : mEvents(std::move(events)) {}
    void Init(const std::string&, const std::string&, const std::string&) override {}
    // Flattens an event to one searchable line, name first, then " key=value" in the map's own
    // order: "#ending" with "#chapterid" 1401 starts "#ending #chapterid=1401". AnaSent searches
    // these lines, so a changed format breaks its callers.
    void OnEvent(const std::string& name, const AnaProperties& properties) override {
        std::string line = name;
        for (const auto& [key, value] : properties) {
            line += " " + key + "=";
            // Whatever is not a string is read as an int; std::get throws if the variant holds
            // some other type.
            if (const auto* text = std::get_if<std::string>(&value))
                line += *text;
            else
                line += std::to_string(std::get<int>(value));
        }
        mEvents->push_back(line);
    }
    void SetProfileId(const std::string&) override {}
    void SetProfileName(const std::string&) override {}
    void ClearProfileName() override {}

private:
    std::shared_ptr<std::vector<std::string>> mEvents;  // the test's list
};

// The ad SDK's layer as far as these tests need it.
class TestAds final : public GromoreUtils {
public:
    explicit TestAds(ReadTestScene::AdLoad load) : mLoad(std::move(load)) {}
    // The info is stored before the test's answer runs, because that answer may call its callbacks
    // at once, inside this call. With an empty function the ad is never answered.
    void LoadAd(const std::string& codeId, std::shared_ptr<GroMoreInfo> info) override {
        mGroMoreInfo = info;
        if (mLoad) mLoad(codeId, info);
    }

private:
    ReadTestScene::AdLoad mLoad;  // the test's answers
};

}  // namespace

void ReadTestScene::InstallAds(AdLoad load) {
    GromoreUtils::Install(std::make_shared<TestAds>(std::move(load)));
}

void ReadTestScene::SetUp() {
    UITestScene::SetUp();
    Eng::RegisterMediaComponents();
    RegisterReadingComponents();
    InstallReadingPanel();
    // Stored values go first, then the SPUtils cache, so neither can hand a value from an earlier
    // test to this one.
    Eng::KeyValueStore::Instance().DeleteAll();
    SPUtils::ResetCache();
    GlobalGameData::ResetForTests();
    GlobalGameData::InstallDataContext();
    // Static state outlives a test, so it is put back by hand here.
    UIReadPanel::mReadState = eReadingState::Normal;
    CameraEffectManager::Instance().CloseAllEffect(static_cast<int>(eWeatherType::TYPE_NULL));
    // Removes any ad layer, so a test that needs ads calls InstallAds after this set-up.
    GromoreUtils::Install(nullptr);
    Ana::SetService(std::make_shared<RecordingAnalytics>(mAnaEvents));
    PanelCont::TextSpeed = 50;
    // Starts with no chapters. A fixture may install other maps afterwards, but the next
    // AddChapterRecord puts mMaps back in their place.
    mMaps = std::make_shared<JReadDataMaps>();
    GlobalGameData::Instance().ReadDataMaps = mMaps;
}

void ReadTestScene::TearDown() {
    // A failing test shows what the game logged.
    if (HasFailure())
        for (const std::string& line : LoggedLines()) std::cerr << "  log: " << line << "\n";
    // Panels close while ads, analytics and game data are still installed, since closing may use
    // them; the two frames let the closing run before these are removed.
    if (panels) panels->CloseAll(Eng::UILayer::Common);
    if (app) app->Step(2);
    GromoreUtils::Install(nullptr);
    Ana::SetService(nullptr);
    GlobalGameData::ResetForTests();
    UITestScene::TearDown();
}

std::shared_ptr<JConInfo> ReadTestScene::Line(int conid, const std::string& text, eConType type) {
    auto item = std::make_shared<JConInfo>();
    item->conid = conid;
    item->type = type;
    item->cont = text;
    return item;
}

std::shared_ptr<JConInfo> ReadTestScene::Item(int conid, eConType type, const std::string& cont) {
    return Line(conid, cont, type);
}

// Options are numbered from 1 in the order of the titles, so {"A", "B"} get opid 1 and 2. They are
// appended: a second call on the same item would repeat the ids.
void ReadTestScene::AddChoice(JConInfo& item, const std::vector<std::string>& titles, int optime) {
    item.optype = eOptionType::Single;
    item.optime = optime;
    int id = 1;
    for (const std::string& title : titles) {
        auto option = std::make_shared<JOption>();
        option->opid = id++;
        option->title = title;
        item.optionlist.push_back(option);
    }
}

// The parent also serves as the root, so a branch of a branch gets its direct parent as
// rootchapterid. Writes no content file; for 1201 confile is only set to "chapters/1201.json".
std::shared_ptr<JChapterMap> ReadTestScene::AddChapterRecord(int chapterId, int pchapterid) {
    auto chapter = std::make_shared<JChapterMap>();
    chapter->chapterid = chapterId;
    chapter->novelid = 1010;
    chapter->pchapterid = pchapterid;
    chapter->rootchapterid = pchapterid;
    chapter->title = "第" + std::to_string(chapterId) + "章";
    chapter->confile = "chapters/" + std::to_string(chapterId) + ".json";
    mMaps->chapters.push_back(chapter);
    // The lookups are built on first use: start them again with the new record.
    auto fresh = std::make_shared<JReadDataMaps>();
    // Only the pointers are copied, so chapters returned earlier are still the live records. Just
    // chapters and replies carry over; anything else set on the old maps is lost.
    fresh->chapters = mMaps->chapters;
    fresh->replies = mMaps->replies;
    mMaps = fresh;
    GlobalGameData::Instance().ReadDataMaps = mMaps;
    return chapter;
}

// The items are encrypted into the file right here, so changing them afterwards does not alter the
// chapter that is read.
std::shared_ptr<JChapterMap> ReadTestScene::AddChapter(int chapterId, const Items& items, int pchapterid) {
    auto chapter = AddChapterRecord(chapterId, pchapterid);
    ChapterContent content;
    for (const auto& item : items) content.push_back(item);
    WriteContentFile(chapter->confile, PackageReader::EncryptRecord(content));
    return chapter;
}

// Writes the text as given, replacing an existing file, so a test can also store content that does
// not decrypt or parse.
void ReadTestScene::WriteContentFile(const std::string& confile, const std::string& text) {
    const auto file = mData / "CS" / "FilesCache" / confile;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Stands in for a start-read answer. A failed open is recorded but does not stop the test, so null
// can be returned.
UIReadPanel* ReadTestScene::Open(int chapterId, int conid, bool splash) {
    auto data = std::make_shared<UIReadPanelData>();
    data->ReadInfo = std::make_shared<JStartRead>();
    data->ReadInfo->showinfo = std::make_shared<JShowinfo>();
    data->ReadInfo->showinfo->chapterid = chapterId;
    data->ReadInfo->showinfo->conid = conid;
    data->ReadInfo->showinfo->ShowSplash = splash;
    auto* panel = dynamic_cast<UIReadPanel*>(panels->Open(UIReadPanel::Name, data));
    EXPECT_NE(panel, nullptr);
    return panel;
}

UIReadPanel* ReadTestScene::Panel() const {
    return dynamic_cast<UIReadPanel*>(panels->GetPanel(UIReadPanel::Name));
}

// Empty unless the option panel is active, so a non-empty result means a choice is on offer.
// Children without both a button and a text are skipped; the rest keep their order. The buttons
// are raw pointers: press them before the list can change.
std::vector<std::pair<std::string, Eng::Button*>> ReadTestScene::Options() const {
    std::vector<std::pair<std::string, Eng::Button*>> out;
    UIReadPanel* panel = Panel();
    if (!panel || !panel->mPanelReadOption || !panel->mPanelReadOption->node()->ActiveInHierarchy())
        return out;
    Eng::Node* list = panel->mPanelReadOption->node()->Find("PanelOption");
    if (!list) return out;
    for (Eng::Node* child : list->Children()) {
        auto* button = child->GetComponent<Eng::Button>();
        auto* text = child->GetComponentInChildren<Eng::Text>(true);
        if (button && text) out.emplace_back(text->GetText(), button);
    }
    return out;
}

// Empty text also stands for a closed or hidden panel, so waiting loops need no null checks.
std::string ReadTestScene::ShownText() const {
    UIReadPanel* panel = Panel();
    if (!panel || !panel->mPanelCont || !panel->mPanelCont->node()->ActiveInHierarchy()) return "";
    auto* text = panel->mPanelCont->mTvCont;
    return text ? text->GetText() : "";
}

void ReadTestScene::TapNext() {
    // Past the 0.2 s debounce of a tap while nothing types.
    RunFor(0.25f);
    // Looked up only after the wait, during which the panel may have closed; then the tap does
    // nothing.
    if (UIReadPanel* panel = Panel(); panel && panel->mBtnNext) panel->mBtnNext->Press();
    Step(1);
}

// Counts 60 frames to the second plus one for rounding: 2.0 gives 121. The condition is tested
// before each step, so one that already holds costs no frame.
bool ReadTestScene::RunUntil(const std::function<bool()>& pred, float seconds) {
    const int frames = static_cast<int>(seconds * 60.0f) + 1;
    for (int i = 0; i < frames; ++i) {
        if (pred()) return true;
        Step(1);
    }
    // Without this last check, a condition met by the final step would count as a timeout.
    return pred();
}

// Compares the whole text, and looks before tapping so a line already shown is not tapped away.
bool ReadTestScene::TapUntilShown(const std::string& text, int taps) {
    for (int i = 0; i < taps; ++i) {
        if (ShownText() == text) return true;
        TapNext();
        // A typing line: the first tap finishes it, the next one goes on.
        if (ShownText() == text) return true;
    }
    return ShownText() == text;
}

// Matches part of a line, so "#chapterid=110" would also find 1101.
bool ReadTestScene::AnaSent(const std::string& text) const {
    for (const std::string& line : *mAnaEvents)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string ReadTestScene::PopupText() const {
    auto* popup = UIManager::GetPanel<UIPopupCommon>();
    return popup && popup->TvContent ? popup->TvContent->GetText() : "";
}

// True means the button was pressed and two frames ran, not that the popup has closed.
bool ReadTestScene::PressPopupRight() {
    auto* popup = UIManager::GetPanel<UIPopupCommon>();
    if (!popup || !popup->BtnSure) return false;
    popup->BtnSure->Press();
    Step(2);
    return true;
}

std::string ReadTestScene::ToastText() const {
    auto* toast = UIManager::GetPanel<UIToast>();
    return toast ? TextOf(toast->node(), "TvContent") : "";
}

}  // namespace QelTest
