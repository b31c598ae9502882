// Eng::TemplateLibrary: finds templates by name in the template folders (the
// built-in assets/templates/ and the content's folder; later folders win), parses
// and validates them on first use, caches them, and instantiates them. A folder's
// theme.json supplies "@name" values and named field styles.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/scene/template/Template.h"

namespace Eng {

class Node;
struct FieldValue;

class TemplateLibrary {
public:
    TemplateLibrary();
    ~TemplateLibrary();

    // The process-wide library the game and the panel manager use.
    static TemplateLibrary& Instance();

    // Adds a folder searched recursively for *.json; a later folder overrides a
    // template of the same name in an earlier one. Clears the cache.
    void AddFolder(std::filesystem::path folder);
    void ClearFolders();
    const std::vector<std::filesystem::path>& Folders() const { return mFolders; }

    // Every template name in the folders (theme.json excluded), sorted.
    std::vector<std::string> Names();
    bool Has(std::string_view name);
    // The file a name resolves to, or empty.
    std::filesystem::path FileOf(std::string_view name);

    // Loads, validates and caches a template by name.
    Result<std::shared_ptr<const Template>> Get(std::string_view name);
    // Get + Instantiate.
    Result<Node*> Instantiate(std::string_view name, Node* parent);

    // Reads and validates one file (its name is the file stem). Not cached.
    Result<std::shared_ptr<const Template>> LoadFile(const std::filesystem::path& file);
    // Validates template text; `sourceName` stands for the file in messages.
    Result<std::shared_ptr<const Template>> Parse(std::string_view json, std::string name,
                                                  std::string sourceName);

    // Forgets parsed templates and the theme (after files changed on disk).
    void ClearCache();

    // When true, a "script" naming an unregistered type is skipped with a warning
    // instead of failing (for checking templates without the game's code).
    bool allowUnknownScripts = false;

    // Internal: theme lookups used while parsing.
    const FieldValue* ThemeValue(std::string_view name);
    const FieldValue* ThemeStyle(std::string_view name);

private:
    void Scan();
    void LoadTheme();

    std::vector<std::filesystem::path> mFolders;                                 // search order
    std::map<std::string, std::filesystem::path, std::less<>> mIndex;            // name -> file
    bool mScanned = false;                                                       // mIndex is current
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> mCache;  // parsed
    std::unique_ptr<FieldValue> mThemeValues;                                    // theme "values"
    std::unique_ptr<FieldValue> mThemeStyles;                                    // theme "styles"
    bool mThemeLoaded = false;                                                   // theme read
};

}  // namespace Eng
