// UIMakerPanel: the licence list read from the assets, the licence view and the back button.
#include "src/ui/settings/UIMakerPanel.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Scrollbar.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"

namespace Qel {

namespace {

// A file name of the list stays inside the licences folder: plain segments, no "..".
bool IsPlainRelative(const std::string& path) {
    // An absolute name has to be refused because joining it to a folder with the path operator /
    // would discard the folder and leave the name alone.
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        // find returns npos for the last segment, and min turns that into the text's length. For
        // "a/b" the segments are [0,1) and [2,3); start then becomes 4, past the length of 3, and
        // the loop ends.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        // An empty segment comes from a doubled slash, as in "a//b".
        if (segment.empty() || segment == "." || segment == "..") return false;
        // The unsigned type matters: passing a negative char to isalnum is undefined. The accepted
        // set also leaves out backslashes, colons and spaces.
        for (unsigned char c : segment)
            if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && c != '+') return false;
        start = end + 1;
    }
    return true;
}

// Lenient on purpose of its result: a value that is not an array gives an empty list, and elements
// that are not strings are dropped. The caller decides whether empty is acceptable.
std::vector<std::string> Strings(const nlohmann::json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& v : value)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

}  // namespace

// All or nothing: the first bad entry fails the whole load, so a list that is returned has a name
// and at least one checked file name in each entry. Licence, package and links may be empty.
Eng::Result<std::vector<LicenseEntry>> UIMakerPanel::LoadLicenses(const std::filesystem::path& dir) {
    auto bytes = Eng::ReadFile(dir / LICENSES_LIST);
    if (!bytes.ok()) return Eng::Fail(bytes.error());
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an array, so
    // the next test catches broken syntax as well as a wrong top-level type.
    const nlohmann::json list = nlohmann::json::parse(bytes.value(), nullptr, false);
    if (!list.is_array()) return Eng::Fail("the licence list is not a JSON list");
    std::vector<LicenseEntry> out;
    for (const auto& item : list) {
        // The object test must come first, since value() throws on anything but an object. The
        // null default makes a missing name fail the string test.
        if (!item.is_object() || !item.value("name", nlohmann::json()).is_string())
            return Eng::Fail("a licence entry has no name");
        LicenseEntry e;
        e.name = item["name"].get<std::string>();
        if (item.contains("license") && item["license"].is_string())
            e.license = item["license"].get<std::string>();
        if (item.contains("package") && item["package"].is_string())
            e.package = item["package"].get<std::string>();
        if (item.contains("links")) e.links = Strings(item["links"]);
        if (item.contains("texts")) e.texts = Strings(item["texts"]);
        // Also catches a "texts" that is not an array or holds no strings, because Strings returns
        // an empty list for both.
        if (e.texts.empty()) return Eng::Fail("the licence entry '" + e.name + "' has no text");
        for (const auto& t : e.texts)
            if (!IsPlainRelative(t)) return Eng::Fail("the licence entry '" + e.name + "' names a bad file");
        out.push_back(std::move(e));
    }
    return out;
}

Eng::Result<std::string> UIMakerPanel::LicenseText(const std::filesystem::path& dir,
                                                   const LicenseEntry& entry) {
    std::string out;
    for (const auto& name : entry.texts) {
        auto text = Eng::ReadFile(dir / name);
        // The error is just the file's name; ShowLicense puts its own message in front of it. One
        // unreadable file fails the whole entry, so a partial licence is not shown as if it were
        // complete.
        if (!text.ok()) return Eng::Fail(name);
        if (!out.empty()) out += "\n\n";
        out += "==== " + name + " ====\n\n" + text.value();
    }
    return out;
}

// Reads the text line by line into current and flushes it at a blank line, when the next line
// would make it too long, and at the end. Line breaks inside a paragraph are kept.
std::vector<std::string> UIMakerPanel::Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    // Trims trailing line breaks and spaces first, so runs of blank lines produce no empty
    // paragraphs. The clear after the move is needed because a moved-from string has no specified
    // content.
    auto flush = [&] {
        while (!current.empty() && (current.back() == '\n' || current.back() == ' ')) current.pop_back();
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Steps over the line break. For a last line without one, this lands past the end and
        // stops the loop.
        at = end + 1;
        // Drops the carriage return of a CRLF file, which would otherwise stay in the shown text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) {
            flush();
            continue;
        }
        // Tested before the line is added. With 2990 bytes collected, a line of 20 would make
        // 3010, over 3000, so the 2990 go out first and the line starts a new paragraph. A single
        // line above the limit is kept whole, as splits happen just at line breaks.
        if (!current.empty() && current.size() + line.size() > PARAGRAPH_BYTES) flush();
        current += line + "\n";
    }
    flush();
    return out;
}

// Builds the list once, below the credits. ShowLicense and ShowCredits afterwards switch between
// the two views by hiding and showing these nodes.
void UIMakerPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mBtnBack = node()->Find<Eng::Button>("mBtnBack");
    if (Eng::Node* title = node()->Find("Title")) mTitle = title->GetComponent<Eng::Text>();
    mContent = node()->Find("Content");
    mCredits = mContent ? mContent->Find("Credits") : nullptr;
    if (Eng::Node* bar = node()->Find("ScrollbarVer")) mScrollbar = bar->GetComponent<Eng::Scrollbar>();
    Eng::Ref<UIMakerPanel> self(this);
    if (mBtnBack)
        mBtnBack->onClick->AddListener([self] {
            UIMakerPanel* p = self.Get();
            if (!p) return;
            // mShown selects the step: 0 or more means a licence is open and back returns to the
            // credits, while -1 closes the page.
            if (p->mShown >= 0) {
                p->ShowCredits();
            } else {
                p->Close();
            }
        });
    // The back button is bound above this return, so the page can still be closed when the content
    // node is missing.
    if (!mContent) return;
    mDir = std::filesystem::path(GlobalPath::GetAssetsPath()) / LICENSES_DIR;
    auto list = LoadLicenses(mDir);
    if (!list.ok()) {
        JLog::E("许可证列表：" + list.error(), Name);
        // The message is added as a paragraph beneath the credits; mShown stays -1, so back closes
        // the page as usual.
        AddParagraph(LIST_MISSING);
        return;
    }
    mLicenses = std::move(list.value());
    for (size_t i = 0; i < mLicenses.size(); ++i) {
        auto made = Eng::TemplateLibrary::Instance().Instantiate(ITEM_TEMPLATE, mContent);
        // A failed item ends the list there. Items made earlier remain usable, and position i in
        // mItems still matches position i in mLicenses.
        if (!made.ok()) {
            JLog::E(made.error(), Name);
            return;
        }
        Eng::Node* item = made.value();
        const LicenseEntry& e = mLicenses[i];
        if (auto* label = item->GetComponentInChildren<Eng::Text>(true))
            label->SetText(e.license.empty() ? e.name : e.name + " — " + e.license);
        if (auto* button = item->GetComponent<Eng::Button>())
            button->onClick->AddListener([self, i] {
                if (UIMakerPanel* p = self.Get()) p->ShowLicense(static_cast<int>(i));
            });
        mItems.push_back(item);
    }
}

// Records the node in mParagraphs, which is how the next change of view finds and destroys it. A
// paragraph that could not be made is logged and skipped.
void UIMakerPanel::AddParagraph(const std::string& text) {
    auto made = Eng::TemplateLibrary::Instance().Instantiate(TEXT_TEMPLATE, mContent);
    if (!made.ok()) {
        JLog::E(made.error(), Name);
        return;
    }
    if (auto* t = made.value()->GetComponent<Eng::Text>()) t->SetText(text);
    mParagraphs.push_back(made.value());
}

void UIMakerPanel::ShowLicense(int index) {
    if (!mContent || index < 0 || index >= static_cast<int>(mLicenses.size())) return;
    const LicenseEntry& e = mLicenses[index];
    // The nodes are destroyed before the list is cleared, so no pointer to a destroyed paragraph
    // is left in it. This also covers going from one licence straight to another.
    for (Eng::Node* p : mParagraphs) p->Destroy();
    mParagraphs.clear();
    if (mCredits) mCredits->SetActive(false);
    // Items are hidden, not destroyed, so that ShowCredits can bring them back without reading the
    // list again.
    for (Eng::Node* item : mItems) item->SetActive(false);
    mShown = index;
    if (mTitle) mTitle->SetText(e.name);
    auto text = LicenseText(mDir, e);
    if (!text.ok()) {
        JLog::E(std::string(TEXT_MISSING) + text.error(), Name);
        // The view has already switched by now, so a read failure appears as a paragraph under the
        // licence's title and back still leads to the credits.
        AddParagraph(TEXT_MISSING + text.error());
    } else {
        for (const auto& paragraph : Paragraphs(text.value())) AddParagraph(paragraph);
    }
    ScrollToTop();
}

// Undoes ShowLicense: the licence's paragraphs are destroyed, the hidden credits and items return,
// and mShown goes back to -1 so that the next back press closes the page.
void UIMakerPanel::ShowCredits() {
    for (Eng::Node* p : mParagraphs) p->Destroy();
    mParagraphs.clear();
    if (mCredits) mCredits->SetActive(true);
    for (Eng::Node* item : mItems) item->SetActive(true);
    mShown = -1;
    if (mTitle) mTitle->SetText(TITLE);
    ScrollToTop();
}

void UIMakerPanel::ScrollToTop() {
    if (mScrollbar) mScrollbar->SetValue(1.0f);  // bottom to top: 1 is the top
}

}  // namespace Qel
