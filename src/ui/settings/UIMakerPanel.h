// UIMakerPanel: the credits page (the team, the demo story's authors and the licences of
// the libraries and fonts shipped with the game), with a back button. The licences come
// from assets/licenses/licenses.json (written by scripts/update-licenses): one entry per
// library or font under the credits, and a tap shows that entry's full texts in the same
// scrolling view; back returns to the credits, and from the credits closes the page.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "src/core/UIAniPanel.h"

namespace Eng {
class Button;
class Node;
class Scrollbar;
class Text;
}  // namespace Eng

namespace Qel {

// One shipped library or font and its licence texts.
struct LicenseEntry {
    std::string name;                // shown on the list
    std::string license;             // the licence's name, shown beside it
    std::string package;             // the Debian package the texts come from
    std::vector<std::string> links;  // the program's shared libraries it covers (name prefixes)
    std::vector<std::string> texts;  // files below the licences folder, shown in order
};

class UIMakerPanel : public UIAniPanel {
public:
    static constexpr const char* Name = "UIMakerPanel";
    static constexpr const char* LICENSES_DIR = "licenses";          // below the assets folder
    static constexpr const char* LICENSES_LIST = "licenses.json";    // in LICENSES_DIR
    static constexpr const char* ITEM_TEMPLATE = "itemlicense";      // one entry of the list
    static constexpr const char* TEXT_TEMPLATE = "itemlicensetext";  // one paragraph of a text
    static constexpr const char* TITLE = "制作人员";
    static constexpr const char* LIST_MISSING = "许可证列表无法读取。";
    static constexpr const char* TEXT_MISSING = "许可证全文无法读取：";
    static constexpr size_t PARAGRAPH_BYTES = 3000;  // longer paragraphs are split at a line break

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }

    Eng::Button* mBtnBack = nullptr;  // back to the credits, or closes the page
    Eng::Text* mTitle = nullptr;      // the page's title: the credits' or the shown licence's

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;

    // The entries of `dir`/licenses.json; an error for a missing or malformed list.
    static Eng::Result<std::vector<LicenseEntry>> LoadLicenses(const std::filesystem::path& dir);
    // An entry's texts joined, each after a line naming its file.
    static Eng::Result<std::string> LicenseText(const std::filesystem::path& dir, const LicenseEntry& entry);
    // `text` cut into paragraphs at blank lines, none longer than PARAGRAPH_BYTES where it
    // has line breaks.
    static std::vector<std::string> Paragraphs(const std::string& text);

    const std::vector<LicenseEntry>& Licenses() const { return mLicenses; }
    // The list's entries, in the order of Licenses().
    const std::vector<Eng::Node*>& LicenseItems() const { return mItems; }
    // The paragraphs shown for the open licence (empty on the credits).
    const std::vector<Eng::Node*>& ShownParagraphs() const { return mParagraphs; }
    // The licence shown, -1 on the credits.
    int ShownLicense() const { return mShown; }

    void ShowLicense(int index);
    void ShowCredits();

private:
    void AddParagraph(const std::string& text);
    void ScrollToTop();

    Eng::Node* mContent = nullptr;         // the scrolling view's content
    Eng::Node* mCredits = nullptr;         // the credits text
    Eng::Scrollbar* mScrollbar = nullptr;  // the view's scroll bar
    std::filesystem::path mDir;            // the licences folder
    std::vector<LicenseEntry> mLicenses;   // from the list
    std::vector<Eng::Node*> mItems;        // the list's entries
    std::vector<Eng::Node*> mParagraphs;   // the open licence's paragraphs
    int mShown = -1;                       // the open licence
};

}  // namespace Qel
