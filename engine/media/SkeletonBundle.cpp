// SkeletonBundle loading: entries are found by extension; page pictures are read through
// ConfinedPath (directories) or by entry name (archives) and decoded off the main thread.
#include "engine/media/SkeletonBundle.h"

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/io/ZipReader.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"

namespace Eng {

namespace {

// The length test comes first because the subtraction would wrap around for a name shorter than
// the tail.
bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Joins an atlas-relative page name onto the atlas' folder inside the bundle ("/" form).
std::string Sibling(const std::string& atlasName, const std::string& page) {
    // The cut keeps the slash: "a/hero.atlas" with page "hero.png" gives "a/hero.png". An atlas at
    // the top of the bundle has no slash, so the page name is used as it is.
    auto slash = atlasName.rfind('/');
    return slash == std::string::npos ? page : atlasName.substr(0, slash + 1) + page;
}

// The bundle as a list of names and a reader of one name.
struct Source {
    std::vector<std::string> names;                               // "/"-separated relative names
    std::function<Result<std::string>(const std::string&)> read;  // bytes of one name
};

// Load sees directories and archives through the same Source, so nothing after this call depends
// on which kind the path was. A path that is not a directory is tried as a ZIP.
Result<Source> OpenSource(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        Source src;
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                src.names.push_back(std::filesystem::relative(it->path(), path).generic_string());
        // Directory iteration has no specified order and Load takes the first name that matches,
        // so sorting makes the choice repeatable.
        std::sort(src.names.begin(), src.names.end());
        // The path is captured by value because the reader outlives this call. Page names come out
        // of the atlas text rather than the directory listing, so a name goes through ConfinedPath
        // before the file is opened.
        src.read = [path](const std::string& name) -> Result<std::string> {
            auto file = ConfinedPath(path, name);
            if (!file.ok()) return Fail(file.error());
            return ReadFile(file.value());
        };
        return src;
    }
    auto zip = ZipReader::Open(path);
    if (!zip.ok()) return Fail(zip.error());
    // std::function needs a copyable callable. Sharing the reader meets that and keeps it alive as
    // long as the returned Source.
    auto reader = std::make_shared<ZipReader>(std::move(zip.value()));
    Source src;
    for (const auto& e : reader->Entries())
        if (!e.isDirectory) src.names.push_back(e.name);
    src.read = [reader](const std::string& name) -> Result<std::string> {
        return reader->Read(name, 64u << 20);
    };
    return src;
}

}  // namespace

// Reads the skeleton, then the atlas, then the pictures, and stops at the first failure. The
// bundle is handed out only when complete, so callers get no half-loaded one.
Result<std::shared_ptr<SkeletonBundle>> SkeletonBundle::Load(const std::filesystem::path& path) {
    std::string label = path.filename().string();
    auto fail = [&](const std::string& why) { return Fail("spine bundle " + label + ": " + why); };
    auto src = OpenSource(path);
    if (!src.ok()) return fail(src.error());
    std::string jsonName, atlasName;
    // The first match of each kind wins and later ones are ignored: with "a.json" and "b.json" in
    // a directory, "a.json" is read.
    for (const auto& n : src->names) {
        if (jsonName.empty() && EndsWith(n, ".json")) jsonName = n;
        if (atlasName.empty() && (EndsWith(n, ".atlas") || EndsWith(n, ".atlas.txt"))) atlasName = n;
    }
    if (jsonName.empty()) return fail("no skeleton .json");
    if (atlasName.empty()) return fail("no .atlas");
    auto bundle = std::make_shared<SkeletonBundle>();
    bundle->name = label;
    auto jsonBytes = src->read(jsonName);
    if (!jsonBytes.ok()) return fail(jsonBytes.error());
    auto data = SkeletonData::Parse(jsonBytes.value());
    if (!data.ok()) return fail(jsonName + ": " + data.error());
    bundle->data = std::move(data.value());
    auto atlasBytes = src->read(atlasName);
    if (!atlasBytes.ok()) return fail(atlasBytes.error());
    auto atlas = TextureAtlas::Parse(atlasBytes.value());
    if (!atlas.ok()) return fail(atlasName + ": " + atlas.error());
    bundle->atlas = std::move(atlas.value());
    for (auto& page : bundle->atlas.Pages()) {
        // Pages are named relative to the atlas, while the source reads names relative to the
        // bundle's root.
        std::string pageName = Sibling(atlasName, page.name);
        auto bytes = src->read(pageName);
        if (!bytes.ok()) return fail("picture " + page.name + ": " + bytes.error());
        auto tex = Texture::Decode(bytes.value());
        if (!tex.ok()) return fail("picture " + page.name + ": " + tex.error());
        page.texture = tex.value();
        page.texture->name = label + "/" + page.name;
        // Pages without a "size" line take the picture's.
        if (page.width <= 0 || page.height <= 0)
            page.width = page.texture->Width(), page.height = page.texture->Height();
    }
    // By now a page without a "size" line has the dimensions of its picture, so this call has to
    // stay after the loop.
    bundle->atlas.ComputeUvs();
    return bundle;
}

// The path is copied and the callback moved into the task, since the caller's arguments may be
// gone when a worker runs it. Both lambdas are mutable so that the moves out of their captures are
// real moves.
void SkeletonBundle::LoadAsync(const std::filesystem::path& path, LoadCallback done) {
    ThreadPool::Instance().Submit([path, done = std::move(done)]() mutable {
        auto result = Load(path);
        // Logged on the worker, so a failure is reported even when no callback was given.
        if (!result.ok()) Log::Error(result.error());
        MainThreadQueue::Post([done = std::move(done), result = std::move(result)]() mutable {
            if (done) done(std::move(result));
        });
    });
}

// The graphic gets `self`, not `this`, because a plain pointer could not share ownership. Pass the
// shared pointer that holds this same bundle.
SkeletonGraphic* SkeletonBundle::Instantiate(Node& parent,
                                             const std::shared_ptr<SkeletonBundle>& self) const {
    Node* node = parent.CreateChild(OBJECT_NAME);
    auto* g = node->AddComponent<SkeletonGraphic>();
    g->SetBundle(self);
    return g;
}

}  // namespace Eng
