// A headless reading screen: the shared-screen scene plus the reading panel and its
// sub-panels registered, a small story (reading data package and chapter files written
// encrypted into the files cache) built by each test, and helpers that open the panel,
// tap on and read what is shown.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/core/GromoreUtils.h"
#include "src/data/JConInfo.h"
#include "src/data/JReadDataMaps.h"
#include "src/reading/UIReadPanel.h"
#include "tests/src/ui/UITestScene.h"

namespace Eng {
class Button;
}  // namespace Eng

namespace QelTest {

class ReadTestScene : public UITestScene {
public:
    // Answers the ad requests of a test.
    using AdLoad = std::function<void(const std::string& codeId, std::shared_ptr<Qel::GroMoreInfo> info)>;

protected:
    void SetUp() override;
    void TearDown() override;

    using Items = std::vector<std::shared_ptr<Qel::JConInfo>>;

    // A narration item (or another text type) with `text`.
    static std::shared_ptr<Qel::JConInfo> Line(int conid, const std::string& text,
                                               Qel::eConType type = Qel::eConType::Aside0);
    // An item of `type` with no text.
    static std::shared_ptr<Qel::JConInfo> Item(int conid, Qel::eConType type, const std::string& cont = "");
    // Gives an item a choice of `titles` (option ids 1, 2, ...).
    static void AddChoice(Qel::JConInfo& item, const std::vector<std::string>& titles, int optime = 0);

    // A chapter record (confile "chapters/<id>.json") with its content file written
    // encrypted; pchapterid > 0 makes it a branch chapter (no title card from its start).
    std::shared_ptr<Qel::JChapterMap> AddChapter(int chapterId, const Items& items, int pchapterid = 0);
    // The chapter record only (no file).
    std::shared_ptr<Qel::JChapterMap> AddChapterRecord(int chapterId, int pchapterid = 0);
    // Writes `text` as a chapter's content file (already in the file format).
    void WriteContentFile(const std::string& confile, const std::string& text);

    // Opens the reading panel at chapterId / conid.
    Qel::UIReadPanel* Open(int chapterId, int conid = 0, bool splash = false);
    Qel::UIReadPanel* Panel() const;

    // The option buttons shown now, with their titles.
    std::vector<std::pair<std::string, Eng::Button*>> Options() const;
    // The line the text box shows ("" when it is hidden).
    std::string ShownText() const;
    // Presses the full-screen next button (one accepted tap after the debounce).
    void TapNext();
    // Steps frames until `pred` holds or `seconds` passed; whether it held.
    bool RunUntil(const std::function<bool()>& pred, float seconds = 5.0f);
    // Taps on until the text box shows `text`; whether it did within `taps`.
    bool TapUntilShown(const std::string& text, int taps = 20);

    // The common popup's message ("" when none is open) and a press of its right button.
    std::string PopupText() const;
    bool PressPopupRight();
    // The toast's text ("" when none is shown).
    std::string ToastText() const;

    // The rewarded-ad layer answers every request through `load` (an empty one: none).
    static void InstallAds(AdLoad load);

    // Analytics events sent, each as "name key=value ..." (keys in order).
    bool AnaSent(const std::string& text) const;

    std::shared_ptr<Qel::JReadDataMaps> mMaps;  // the reading data of this test
    std::shared_ptr<std::vector<std::string>> mAnaEvents =
        std::make_shared<std::vector<std::string>>();  // the reading data of this test
};

}  // namespace QelTest
