// Reading and checking the release manifest.
#include "server/story/ReleaseManifest.h"

#include <nlohmann/json.hpp>

#include "engine/io/Crypto.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"

namespace Qel::Server {

using Json = nlohmann::json;

// Builds the release manifest from a JSON file and answers which archive a client should get next.
// Load keeps the config, update, announcement, files and server list sections as JSON text after
// checking only their outer type, but turns archives into typed entries checked against the real
// files in filesDir. The first problem ends Load with a message naming the file and usually the
// JSON path, so a half-read manifest is never returned. Newest then searches the loaded archives.
ReleaseManifest ReleaseManifest::Empty() {
    return ReleaseManifest();
}

Eng::Result<ReleaseManifest> ReleaseManifest::Load(const std::filesystem::path& file,
                                                   const std::filesystem::path& filesDir) {
    auto text = Eng::ReadFile(file);
    if (!text.ok()) return Eng::Fail(text.error());
    // With exceptions turned off, a syntax error yields a discarded value, which is tested below.
    Json root = Json::parse(text.value(), nullptr, false);
    std::string where = file.string();
    if (root.is_discarded() || !root.is_object()) return Eng::Fail(where + ": not a JSON object");
    ReleaseManifest m;
    // A missing or null section is no error and leaves the member at its default.
    auto object = [&](const char* key, std::string& out) -> Eng::Status {
        auto it = root.find(key);
        if (it == root.end() || it->is_null()) return {};
        if (!it->is_object()) return Eng::Fail(where + ": $." + key + " must be an object");
        out = it->dump();
        return {};
    };
    auto array = [&](const char* key, std::string& out) -> Eng::Status {
        auto it = root.find(key);
        if (it == root.end() || it->is_null()) return {};
        if (!it->is_array()) return Eng::Fail(where + ": $." + key + " must be an array");
        out = it->dump();
        return {};
    };
    // The list is built in full before the loop starts, so all five sections are read and the
    // first error in this order is reported.
    for (auto st : {object("config", m.mConfigJson), object("update", m.mUpdateJson),
                    object("announcement", m.mAnnouncementJson), array("files", m.mFilesJson),
                    array("serverlist", m.mServerListJson)}) {
        if (!st.ok()) return Eng::Fail(st.error());
    }
    if (auto it = root.find("minversioncode"); it != root.end() && !it->is_null()) {
        // A number written as 3.0 is refused too, since it parses as a floating-point value.
        if (!it->is_number_integer()) return Eng::Fail(where + ": $.minversioncode must be an integer");
        m.mMinVersionCode = it->get<int>();
    }
    auto archives = root.find("archives");
    if (archives != root.end() && !archives->is_null()) {
        if (!archives->is_array()) return Eng::Fail(where + ": $.archives must be an array");
        for (size_t i = 0; i < archives->size(); ++i) {
            std::string p = where + ": $.archives[" + std::to_string(i) + "]";
            const Json& a = (*archives)[i];
            if (!a.is_object()) return Eng::Fail(p + " must be an object");
            ReleaseArchive ar;
            int ptype = 0;
            // at() throws when a key is missing, and both at() and value() throw on a wrong type;
            // the catch adds the entry's index. resname falls back to file, so file must be read
            // first. A filesize of -1 stands for not stated.
            try {
                ptype = a.at("ptype").get<int>();
                ar.resversion = a.at("resversion").get<int>();
                ar.file = a.at("file").get<std::string>();
                ar.resname = a.value("resname", ar.file);
                ar.remark = a.value("remark", "");
                ar.filehash = a.value("filehash", "");
                ar.filesize = a.value("filesize", int64_t{-1});
            } catch (const std::exception& e) {
                return Eng::Fail(p + ": " + e.what());
            }
            ar.ptype = static_cast<eResPType>(ptype);
            if (ar.ptype != eResPType::Res && ar.ptype != eResPType::Dat && ar.ptype != eResPType::Hdd)
                return Eng::Fail(p + ".ptype must be 1, 2 or 3");
            auto path = Eng::ConfinedPath(filesDir, ar.file);
            if (!path.ok()) return Eng::Fail(p + ".file: " + path.error());
            auto bytes = Eng::ReadFile(path.value());
            if (!bytes.ok()) return Eng::Fail(p + ".file: " + bytes.error());
            std::string md5 = Eng::Crypto::Md5Hex(bytes.value());
            auto size = static_cast<int64_t>(bytes->size());
            // Compared as exact text, so letter case counts. The message shows the computed hash,
            // and an empty filehash skips the check.
            if (!ar.filehash.empty() && ar.filehash != md5) {
                return Eng::Fail(p + ".filehash does not match " + ar.file + " (" + md5 + ")");
            }
            if (ar.filesize >= 0 && ar.filesize != size) {
                return Eng::Fail(p + ".filesize does not match " + ar.file + " (" + std::to_string(size) +
                                 ")");
            }
            // The measured values replace the stated ones, so entries that left them out carry
            // them as well.
            ar.filehash = md5;
            ar.filesize = size;
            m.mArchives.push_back(std::move(ar));
        }
    }
    return m;
}

// Takes the highest version above `installed`: with 3, 5 and 4 on offer and 3 installed it returns
// 5, with 5 installed null. Of equal versions the first listed wins. The pointer refers into this
// manifest and must not outlive it.
const ReleaseArchive* ReleaseManifest::Newest(eResPType ptype, int installed) const {
    const ReleaseArchive* best = nullptr;
    for (const auto& a : mArchives) {
        if (a.ptype == ptype && a.resversion > installed && (!best || a.resversion > best->resversion))
            best = &a;
    }
    return best;
}

}  // namespace Qel::Server
