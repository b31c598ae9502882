// Eng::Template: one loaded and validated template (a JSON node tree). Instantiate
// builds the tree, sets every component field, attaches the scripts, resolves
// references, and only then attaches the finished tree so Awake/OnEnable see
// their fields set. The file format is described in docs/TEMPLATES.md.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Eng {

class Node;
class TemplateLibrary;
struct TemplateNodeDesc;

class Template {
public:
    Template(std::string name, std::string file, std::shared_ptr<const TemplateNodeDesc> root);
    ~Template();

    // The template's name (its file name without ".json").
    const std::string& Name() const { return mName; }
    // The file it was read from (or the source name given to Parse).
    const std::string& File() const { return mFile; }
    // Number of nodes written in the file (nested templates count as one).
    int NodeCount() const;
    // Names of the templates this one nests.
    std::vector<std::string> NestedTemplates() const;

    // Builds an instance under `parent` (null: a new scene root). Nested templates
    // come from `library` (the process-wide one when null). On failure nothing is
    // left behind and the error names the file and the JSON path.
    Result<Node*> Instantiate(Node* parent, TemplateLibrary* library = nullptr) const;

    // Internal: instantiation with a nesting stack (cycle detection).
    const TemplateNodeDesc& RootDesc() const { return *mRoot; }

private:
    std::string mName;                              // template name
    std::string mFile;                              // source file
    std::shared_ptr<const TemplateNodeDesc> mRoot;  // parsed node tree
};

}  // namespace Eng
