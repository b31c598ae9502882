// The build stages of the story compiler: parse and check, records, media and repair files,
// the encrypted packages, the output folders, archives and the release manifest.
#include "tools/story/StoryBuild.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/io/Crypto.h"
#include "engine/io/Files.h"
#include "engine/io/ZipWriter.h"
#include "src/data/JAmmountmentInfo.h"
#include "src/data/JCheckUpdate.h"
#include "src/data/JConfigData.h"
#include "src/data/PackageReader.h"
#include "tools/story/StoryParser.h"

namespace Qel::Story {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The files-cache folder of the packed assets.
const std::string CACHE = "CS/FilesCache/";
// The two output folders, each replaced as a whole.
const char* const OUTPUTS[] = {"assets", "server"};

// Media formats that are compressed already: deflate gains a few percent on them at a high
// cost in build time, so archives store them as they are.
bool Precompressed(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "ogg" || ext == "mp3" || ext == "mp4";
}

// A record's JSON from @contact / @update pairs, read against the record's fields so unknown
// keys and bad numbers are caught; keys in `extra` are left out.
Json RecordFrom(const std::map<std::string, std::string>& kv, const Refl::TypeDesc& type,
                const SourcePos& pos, std::initializer_list<const char*> extra,
                std::vector<Diagnostic>& diags) {
    Json obj = Json::object();
    for (auto& [k, v] : kv) {
        if (std::find_if(extra.begin(), extra.end(), [&](const char* e) { return k == e; }) != extra.end())
            continue;
        bool known = false, numeric = false;
        for (auto& f : type.fields)
            if (f.name == k) known = true, numeric = f.type().kind == Refl::Kind::Int32;
        if (!known) {
            diags.push_back({Diagnostic::Level::Error, pos, "unknown key " + k + "="});
            continue;
        }
        if (numeric) {
            bool ok = !v.empty() && v.find_first_not_of("-0123456789") == std::string::npos;
            if (!ok) diags.push_back({Diagnostic::Level::Error, pos, k + "= needs a whole number"});
            obj[k] = ok ? std::stoi(v) : 0;
        } else {
            obj[k] = v;
        }
    }
    return obj;
}

}  // namespace

StoryBuild::StoryBuild(const BuildOptions& options, std::vector<Diagnostic>& diags)
    : mOptions(options),
      mDiags(diags),
      mRelease(options.release),
      mBaseName("base_" + std::to_string(options.release) + ".dat"),
      mReadName("read_" + std::to_string(options.release) + ".dat"),
      mStage(options.out / ".qel-pack-new") {}

void StoryBuild::Say(const std::string& line) const {
    if (mOptions.progress) mOptions.progress(line);
}

bool StoryBuild::Fail(const std::string& where, const std::string& text) {
    mDiags.push_back({Diagnostic::Level::Error, {where, 0}, text});
    return false;
}

bool StoryBuild::HasErrors() const {
    return std::any_of(mDiags.begin(), mDiags.end(),
                       [](auto& d) { return d.level == Diagnostic::Level::Error; });
}

bool StoryBuild::Run() {
    if (!ParseAndCheck()) return false;
    CollectMediaFiles();
    CollectFixes();
    EncryptData();
    if (!CheckBuiltinNames() || !PrepareOutput()) return false;
    if (!WriteAssets() || !WriteArchives() || !WriteManifest() || HasErrors() || !Publish()) {
        std::error_code ec;
        fs::remove_all(mStage, ec);
        return false;
    }
    Say("done: release " + std::to_string(mRelease) + ", " + std::to_string(mStory.chapters.size()) +
        " chapters, " + std::to_string(mMedia.size()) + " media files");
    return !HasErrors();
}

// [SECTION] Source and records

bool StoryBuild::ParseAndCheck() {
    Say("parse " + mOptions.source.string());
    mStory = StoryParser::ParseFolder(mOptions.source, mDiags);
    if (HasErrors()) return false;
    StoryParser::ApplyRelease(mStory, mRelease);
    Say("check references (release " + std::to_string(mRelease) + ")");
    auto links = StoryCompiler::Check(mStory, mDiags);
    if (HasErrors()) return false;
    Say("compile records");
    mCompiled = StoryRecords::Compile(mStory, links);
    return true;
}

// Media of this release; a missing file is a warning and is not packed.
void StoryBuild::CollectMediaFiles() {
    Say("collect media");
    for (auto& m : StoryCompiler::CollectMedia(mStory)) {
        fs::path p = StoryCompiler::FindMedia(mOptions.source, m.name, mRelease);
        if (p.empty()) {
            mDiags.push_back({Diagnostic::Level::Warning, m.pos,
                              "missing media: " + m.kind + " \"" + m.name + "\" is not packed"});
            continue;
        }
        std::error_code ec;
        mMediaBytes += static_cast<int64_t>(fs::file_size(p, ec));
        mMedia.push_back({m.name, p});
    }
}

// Repair files of this release: everything under releaseN/hdd, by name.
void StoryBuild::CollectFixes() {
    std::error_code ec;
    fs::path hdd = mOptions.source / ("release" + std::to_string(mRelease)) / "hdd";
    if (fs::is_directory(hdd, ec))
        for (auto it = fs::recursive_directory_iterator(hdd, ec); it != fs::recursive_directory_iterator();
             ++it)
            if (it->is_regular_file())
                mFixes.push_back({fs::relative(it->path(), hdd).generic_string(), it->path()});
    std::sort(mFixes.begin(), mFixes.end());
}

void StoryBuild::EncryptData() {
    mDataFiles.push_back({mBaseName, PackageReader::EncryptRecord(mCompiled.base)});
    mDataFiles.push_back({mReadName, PackageReader::EncryptRecord(mCompiled.read)});
    for (auto& [name, items] : mCompiled.chapterFiles) {
        mDataFiles.push_back({name, PackageReader::EncryptRecord(items)});
    }
}

// [SECTION] Output folders

// Built-in names must not clash with what the build packs.
bool StoryBuild::CheckBuiltinNames() {
    if (mOptions.builtinAssets.empty()) return true;
    std::vector<std::string> packed = {"config.json"};
    for (auto& [n, b] : mDataFiles) packed.push_back(CACHE + n);
    for (auto& [n, p] : mMedia) packed.push_back(CACHE + n);
    std::error_code ec;
    for (auto& n : packed)
        if (fs::exists(mOptions.builtinAssets / n, ec))
            mDiags.push_back({Diagnostic::Level::Error,
                              {(mOptions.builtinAssets / n).string(), 0},
                              "\"" + n + "\" is both a built-in asset and a story file; rename one"});
    return !HasErrors();
}

// Only the two output folders this tool writes are replaced, and only when they are empty
// or hold an earlier build (a mistyped --out must never wipe someone's folder). A fresh
// folder left by a build that was killed is cleared.
bool StoryBuild::PrepareOutput() {
    std::error_code ec;
    for (const char* sub : OUTPUTS) {
        fs::path p = mOptions.out / sub;
        bool earlier = fs::exists(p / "config.json", ec) || fs::exists(p / "story.json", ec);
        if (fs::exists(p, ec) && !fs::is_empty(p, ec) && !earlier)
            return Fail(p.string(), "exists and is not an earlier qel-pack build; choose another --out");
    }
    fs::remove_all(mStage, ec);
    if (auto st = Eng::EnsureDir(mStage); !st) return Fail(mStage.string(), st.error());
    return true;
}

// Files go into the fresh folder unsynced: Publish syncs them all at once.
bool StoryBuild::Write(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    auto st = Eng::WriteFile(file, bytes);
    if (!st) mDiags.push_back({Diagnostic::Level::Error, {file.string(), 0}, "cannot write: " + st.error()});
    return static_cast<bool>(st);
}

// [SECTION] Assets, archives and the manifest

bool StoryBuild::WriteAssets() {
    Say("write packages and chapter files (" + std::to_string(mCompiled.chapterFiles.size()) + " chapters)");
    const fs::path assets = mStage / "assets";
    for (auto& [n, b] : mDataFiles)
        if (!Write(assets / CACHE / n, b)) return false;
    Say("copy media (" + std::to_string(mMedia.size()) + " files)");
    for (auto& [n, p] : mMedia) {
        auto bytes = Eng::ReadFile(p);
        if (!bytes) return Fail(p.string(), "cannot read: " + bytes.error());
        if (!Write(assets / CACHE / n, bytes.value())) return false;
    }
    JPackConfigInfo config;
    config.ResVersion = config.DatVersion = config.HddVersion = mRelease;
    config.AllResSize = mMediaBytes;
    config.BaseDat = mBaseName;
    config.ReadDat = mReadName;
    if (!Write(assets / "config.json", PackageReader::EncryptRecord(config) + "\n")) return false;

    Say("write story rules");
    return Write(mStage / "server" / "story.json", mCompiled.rules.dump(2) + "\n");
}

bool StoryBuild::WriteArchives() {
    Say("write archives");
    const fs::path files = mStage / "server" / "files";
    auto zip = [&](eResPType ptype, const std::string& kind, auto&& fill) {
        std::string file = kind + "_" + std::to_string(mRelease) + ".zip";
        std::error_code ec;
        fs::create_directories(files, ec);
        auto w = Eng::ZipWriter::Create(files / file);
        if (!w) return Fail(file, "cannot create archive: " + w.error());
        if (!fill(w.value())) return false;
        auto st = w.value().Finish();
        if (!st) return Fail(file, "cannot write archive: " + st.error());
        mArchives.push_back({ptype, file});
        return true;
    };
    // Media and fixes are copied from disk under their archive names.
    auto fromDisk = [&](Eng::ZipWriter& w, const FileList& list) {
        for (auto& [n, p] : list)
            if (auto st = w.AddFileFromDisk(n, p, !Precompressed(n)); !st) return Fail(n, st.error());
        return true;
    };
    if (!mMedia.empty() &&
        !zip(eResPType::Res, "res", [&](Eng::ZipWriter& w) { return fromDisk(w, mMedia); }))
        return false;
    if (!zip(eResPType::Dat, "dat", [&](Eng::ZipWriter& w) {
            for (auto& [n, b] : mDataFiles)
                if (auto st = w.AddFile(n, b); !st) return Fail(n, st.error());
            return true;
        }))
        return false;
    if (!mFixes.empty() &&
        !zip(eResPType::Hdd, "hdd", [&](Eng::ZipWriter& w) { return fromDisk(w, mFixes); }))
        return false;
    return true;
}

bool StoryBuild::WriteManifest() {
    Say("write release manifest");
    const fs::path server = mStage / "server";
    const int N = mRelease;
    Json arr = Json::array();
    for (auto& a : mArchives) {
        auto bytes = Eng::ReadFile(server / "files" / a.file);
        if (!bytes) return Fail(a.file, bytes.error());
        arr.push_back({{"ptype", static_cast<int>(a.ptype)},
                       {"resversion", N},
                       {"file", a.file},
                       {"resname", a.file},
                       {"remark", "release " + std::to_string(N)},
                       {"filehash", Eng::Crypto::Md5Hex(bytes.value())},
                       {"filesize", static_cast<int64_t>(bytes.value().size())}});
    }
    // Contact configuration and update notice from @contact / @update.
    JConfigData contact;
    if (auto st = RecordJson::FromJsonInto(
            RecordFrom(mStory.contact, Refl::TypeOf<JConfigData>(), mStory.contactPos, {}, mDiags).dump(),
            contact);
        !st)
        return Fail(mStory.contactPos.Text(), st.error());
    Json update =
        RecordFrom(mStory.update, Refl::TypeOf<JUpdateInfo>(), mStory.updatePos, {"minversion"}, mDiags);
    update.erase("checkupdate");  // the server decides that per client
    int minVersion =
        mStory.update.count("minversion") ? std::atoi(mStory.update.at("minversion").c_str()) : 0;
    if (HasErrors()) return false;
    JAmmountmentInfo notice;
    notice.aid = N;
    notice.novelid = mStory.novelid;
    notice.title = mStory.title;
    notice.content = "版本 " + std::to_string(N);
    Json manifest = {
        {"config", Json::parse(RecordJson::ToJson(contact))},
        {"minversioncode", minVersion},
        {"update", update},
        {"archives", arr},
        {"files",
         Json::array(
             {{{"resversion", N}, {"type", static_cast<int>(eResType::BaseDat)}, {"filename", mBaseName}},
              {{"resversion", N}, {"type", static_cast<int>(eResType::ReadDat)}, {"filename", mReadName}}})},
        {"serverlist", Json::array()},
        {"announcement", Json::parse(RecordJson::ToJson(notice))}};
    return Write(server / "release.json", manifest.dump(2) + "\n");
}

// [SECTION] Publishing

// One sync for the whole fresh folder, then each output folder is swapped into place and the
// previous build removed. Should the second swap fail, the first is undone.
bool StoryBuild::Publish() {
    Say("sync and replace the output");
    if (auto st = Eng::SyncFileSystem(mStage); !st) return Fail(mStage.string(), st.error());
    std::error_code ec;
    std::vector<std::pair<const char*, bool>> done;  // output folder, whether it replaced one
    for (const char* sub : OUTPUTS) {
        const fs::path target = mOptions.out / sub;
        const bool had = fs::exists(target, ec);
        if (auto st = Eng::ReplaceDir(mStage / sub, target); !st) {
            for (auto& [prev, replaced] : done) {
                const fs::path back = mOptions.out / prev;
                if (replaced)
                    (void)Eng::ReplaceDir(mStage / prev, back);
                else
                    fs::rename(back, mStage / prev, ec);
            }
            return Fail(target.string(), st.error());
        }
        done.push_back({sub, had});
    }
    (void)Eng::SyncDir(mOptions.out);
    fs::remove_all(mStage, ec);  // the previous build
    return true;
}

}  // namespace Qel::Story
