// Template instantiation: the tree is built under an inactive staging node so no
// lifecycle hook runs while fields are being set; references are resolved once
// every node exists; then the finished root moves under its parent, which is
// when Awake/OnEnable run.
#include "engine/scene/template/Template.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/scene/template/TemplateNodeDesc.h"

namespace Eng {

namespace {

// Templates inside templates inside ...; far beyond any real layout.
constexpr size_t MAX_NESTING = 16;

// A reference field put off until the whole tree exists. desc points into a template's parsed
// tree, so that tree must outlive the resolve loop in Instantiate. For a nested template, the
// library's cache keeps it loaded after BuildNested returns.
struct PendingRef {
    Ref<Component> component;       // receiver
    const ComponentField* field;    // the reference field
    const TemplateFieldDesc* desc;  // value and path
    Ref<Node> instanceRoot;         // where its path is resolved
    std::string file;               // for messages
};

// One Build serves a whole Instantiate call and is passed by reference through the recursion, so
// references found inside nested templates land in the same list as the outer ones.
struct Build {
    TemplateLibrary* library;        // nested templates
    std::vector<std::string> stack;  // template names being built (cycle check)
    std::vector<PendingRef> refs;    // resolved at the end
};

// Gives, for example, "menu.json: $.children[0].script (node 'Title')". The node part is left out
// when node is null.
std::string Where(const std::string& file, const std::string& jsonPath, const Node* node) {
    std::string s = file + ": " + jsonPath;
    if (node) s += " (node '" + node->Name() + "')";
    return s;
}

// Touches only what the description sets. On a nested instance this runs after the nested root has
// applied its own rect, so an outer node that gives just anchoredPosition keeps the nested pivot,
// size and scale.
void ApplyRect(const TemplateNodeDesc& d, Node* n) {
    RectTransform& t = n->Transform();
    if (d.anchorMin) t.SetAnchorMin(*d.anchorMin);
    if (d.anchorMax) t.SetAnchorMax(*d.anchorMax);
    if (d.pivot) t.SetPivot(*d.pivot);
    if (d.sizeDelta) t.SetSizeDelta(*d.sizeDelta);
    if (d.anchoredPosition) t.SetAnchoredPosition(*d.anchoredPosition);
    if (d.z) t.SetLocalZ(*d.z);
    if (d.scale) t.SetLocalScale(*d.scale);
    if (d.rotation) t.SetLocalRotation(*d.rotation);
}

// Declared early because BuildNode and BuildNested call each other.
Result<Node*> BuildNode(const TemplateNodeDesc& d, Node* parent, Node* instanceRoot, const std::string& file,
                        Build& b);

// Creates the components in description order and stops at the first error. It undoes nothing
// itself; Instantiate drops the partial tree.
Status AddComponents(const TemplateNodeDesc& d, Node* n, Node* instanceRoot, const std::string& file,
                     Build& b) {
    for (const auto& cd : d.components) {
        const ComponentType* type = ComponentRegistry::Find(cd.type);
        if (!type) {
            // ParseNode applies the same rule and drops such scripts, so a parsed component gets
            // here only if its type has left the registry since.
            if (cd.isScript && b.library->allowUnknownScripts) continue;
            return Fail(Where(file, cd.jsonPath, n) + ": unknown component type '" + cd.type + "'");
        }
        Component* c = type->create(*n);
        if (!c) return Fail(Where(file, cd.jsonPath, n) + ": component '" + cd.type + "' could not be made");
        c->SetEnabled(cd.enabled);
        FieldContext ctx{n, instanceRoot};
        for (const auto& fd : cd.fields) {
            const ComponentField* field = type->FindField(fd.name);
            if (!field)
                return Fail(Where(file, fd.jsonPath, n) + ": unknown field '" + fd.name + "' of " + cd.type);
            if (field->isReference) {
                // The target may not exist yet, as when the first child refers to the second. The
                // address of fd stays valid because the parsed tree is const and is not changed
                // while building.
                b.refs.push_back(PendingRef{Ref<Component>(c), field, &fd, Ref<Node>(instanceRoot), file});
                continue;
            }
            Status s = field->apply(*c, fd.value, ctx);
            if (!s.ok()) return Fail(Where(file, fd.jsonPath, n) + ": " + s.error());
        }
    }
    return {};
}

// b.stack holds only the chain of templates now being built. With "a" nesting "b" nesting "a", it
// is {a, b} when "a" comes up again, and the build fails. Using "b" for two siblings is fine,
// since the first is popped before the second starts.
Result<Node*> BuildNested(const TemplateNodeDesc& d, Node* parent, const std::string& file, Build& b) {
    if (std::find(b.stack.begin(), b.stack.end(), d.nestedTemplate) != b.stack.end())
        return Fail(file + ": " + d.jsonPath + ": template '" + d.nestedTemplate + "' nests itself");
    // The outermost template is already on the stack, so a chain may hold 16 templates in all,
    // counting that one.
    if (b.stack.size() >= MAX_NESTING)
        return Fail(file + ": " + d.jsonPath + ": templates nested deeper than " +
                    std::to_string(MAX_NESTING));
    auto nested = b.library->Get(d.nestedTemplate);
    if (!nested.ok())
        return Fail(file + ": " + d.jsonPath + ": nested template '" + d.nestedTemplate +
                    "': " + nested.error());
    const Template& t = *nested.value();
    b.stack.push_back(t.Name());
    // The null instanceRoot makes the nested root the root for its own references, and t.File()
    // makes errors inside it name the nested file.
    auto built = BuildNode(t.RootDesc(), parent, nullptr, t.File(), b);
    // Popped before the result is checked, so the stack is balanced on failure too.
    b.stack.pop_back();
    if (!built.ok()) return built;
    Node* n = built.value();
    n->SetTemplateName(t.Name());
    return n;
}

Result<Node*> BuildNode(const TemplateNodeDesc& d, Node* parent, Node* instanceRoot, const std::string& file,
                        Build& b) {
    Node* n = nullptr;
    if (!d.nestedTemplate.empty()) {
        auto nested = BuildNested(d, parent, file, b);
        if (!nested.ok()) return nested;
        n = nested.value();
        // Without an explicit name, d.name holds only a default such as "Node", which would
        // overwrite the name the nested template gave its root.
        if (d.hasName) n->SetName(d.name);
    } else {
        n = Node::Create(d.name, parent);
    }
    // A nested instance is its own root for its references; this node's extra
    // components and children resolve theirs in the outer instance.
    if (!instanceRoot) instanceRoot = n;
    ApplyRect(d, n);
    // Left unset, this keeps the state chosen by the nested template's own root.
    if (d.active) n->SetActive(*d.active);
    Status s = AddComponents(d, n, instanceRoot, file, b);
    if (!s.ok()) return Fail(s.error());
    for (const auto& child : d.children) {
        auto c = BuildNode(child, n, instanceRoot, file, b);
        if (!c.ok()) return c;
    }
    return n;
}

}  // namespace

Template::Template(std::string name, std::string file, std::shared_ptr<const TemplateNodeDesc> root)
    : mName(std::move(name)), mFile(std::move(file)), mRoot(std::move(root)) {}

Template::~Template() = default;

int Template::NodeCount() const {
    int count = 0;
    auto walk = [&count](const TemplateNodeDesc& d, auto& self) -> void {
        ++count;
        for (const auto& c : d.children) self(c, self);
    };
    walk(*mRoot, walk);
    return count;
}

// Lists names in the order first met, parents before children, without duplicates. It reads only
// this template's tree, so names used inside the nested templates are not included.
std::vector<std::string> Template::NestedTemplates() const {
    std::vector<std::string> out;
    auto walk = [&out](const TemplateNodeDesc& d, auto& self) -> void {
        if (!d.nestedTemplate.empty() && std::find(out.begin(), out.end(), d.nestedTemplate) == out.end())
            out.push_back(d.nestedTemplate);
        for (const auto& c : d.children) self(c, self);
    };
    walk(*mRoot, walk);
    return out;
}

Result<Node*> Template::Instantiate(Node* parent, TemplateLibrary* library) const {
    // Starting the stack with this template's name lets BuildNested catch a template that nests
    // itself directly.
    Build b{library ? library : &TemplateLibrary::Instance(), {mName}, {}};
    Node* staging = Node::Create("(template staging)");
    staging->SetActive(false);
    Ref<Node> stagingRef(staging);

    // Whatever has been built hangs under the staging node, so destroying that one node is the
    // cleanup for a failed build and for a failed reference alike.
    auto fail = [&](std::string message) -> Result<Node*> {
        if (Node* s = stagingRef.Get()) s->DestroyImmediate();
        return Fail(std::move(message));
    };

    auto built = BuildNode(*mRoot, staging, nullptr, mFile, b);
    if (!built.ok()) return fail(built.error());
    Node* root = built.value();
    // When the root is itself a nested template, BuildNested has already named it after that one;
    // the outer name replaces it here.
    root->SetTemplateName(mName);

    for (const auto& r : b.refs) {
        Component* c = r.component.Get();
        // A component that has gone since it was recorded is skipped and is not an error.
        if (!c) continue;
        FieldContext ctx{c->node(), r.instanceRoot.Get()};
        Status s = r.field->apply(*c, r.desc->value, ctx);
        if (!s.ok()) return fail(Where(r.file, r.desc->jsonPath, c->node()) + ": " + s.error());
    }

    // The root has to leave the staging node before that node is destroyed, or it would go with
    // it.
    root->SetParent(parent, false);
    staging->DestroyImmediate();
    return root;
}

}  // namespace Eng
