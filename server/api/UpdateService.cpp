// Update check and announcement answers.
#include "server/api/UpdateService.h"

#include <nlohmann/json.hpp>

#include "server/http/FormCodec.h"
#include "src/data/JAmmountmentInfo.h"
#include "src/data/JConfigData.h"
#include "src/data/RecordJson.h"

namespace Qel::Server {
namespace {

using OJson = nlohmann::ordered_json;

// A Host header that can only name a host and port.
bool SafeHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

// Escapes each segment on its own so that the separating slashes survive: "a b/c.zip" becomes
// "a%20b/c.zip". Escaping the whole path at once would turn the slashes into "%2F".
std::string EscapePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    // After a trailing slash `start` equals the size. substr accepts that position and gives an
    // empty part, so "a/" comes out as "a/".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        out += FormCodec::Escape(part);
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

// The package files of a data archive, keys in the client's order.
OJson FilesList(const std::string& text) {
    // With exceptions turned off, malformed text gives a discarded value. That is no array, so the
    // caller gets an empty list instead of a throw.
    OJson in = OJson::parse(text, nullptr, false);
    OJson out = OJson::array();
    if (!in.is_array()) return out;
    for (const auto& f : in) {
        if (!f.is_object()) continue;
        OJson e = OJson::object();
        // A missing key or a value that is no integer counts as 0, so an entry in the list has its
        // three keys with fixed types whatever the manifest holds.
        auto number = [&](const char* key) {
            return f.contains(key) && f[key].is_number_integer() ? f[key].get<int>() : 0;
        };
        // ordered_json writes keys in the order of insertion, so the order of these assignments is
        // the order in the answer.
        e["resversion"] = number("resversion");
        e["type"] = number("type");
        e["filename"] =
            f.contains("filename") && f["filename"].is_string() ? f["filename"].get<std::string>() : "";
        out.push_back(e);
    }
    return out;
}

}  // namespace

// Renders once what does not depend on the request, so that CheckUpdate mostly joins finished
// strings. The body must read from mRelease, since the `release` argument has been moved from by
// then.
UpdateService::UpdateService(std::shared_ptr<const ReleaseManifest> release, std::string publicUrl,
                             std::string fallbackUrl)
    : mRelease(std::move(release)), mPublicUrl(std::move(publicUrl)), mFallbackUrl(std::move(fallbackUrl)) {
    while (!mPublicUrl.empty() && mPublicUrl.back() == '/') mPublicUrl.pop_back();
    // The trip through the record type and back gives the answer the shape of that record. If the
    // manifest's text can't be read into it, a default record is sent; the announcement below
    // works the same way.
    auto config = RecordJson::FromJson<JConfigData>(mRelease->ConfigJson());
    mConfigJson = RecordJson::ToJson(config.ok() ? config.value() : JConfigData{});
    auto notice = RecordJson::FromJson<JAmmountmentInfo>(mRelease->AnnouncementJson());
    mAnnouncement = RecordJson::ToJson(notice.ok() ? notice.value() : JAmmountmentInfo{});

    OJson extras = OJson::parse(mRelease->UpdateJson(), nullptr, false);
    // The array index is the "checkupdate" value itself, which lets CheckUpdate choose a record by
    // computing 0 or 1.
    for (int flag = 0; flag <= 1; ++flag) {
        OJson update = OJson::object();
        update["checkupdate"] = flag;
        const char* keys[] = {"isapplecheck", "content", "tipsnum", "downtype", "isforce", "appinfo"};
        for (const char* key : keys) {
            std::string k = key;
            // A value from the manifest is copied with whatever type it has. Absent keys get a
            // default: "" for "content", null for "appinfo" and 0 for the rest. If the text is no
            // JSON object, all of them are defaults.
            if (extras.is_object() && extras.contains(key)) {
                update[key] = extras[key];
            } else if (k == "content") {
                update[key] = "";
            } else if (k == "appinfo") {
                update[key] = nullptr;
            } else {
                update[key] = 0;
            }
        }
        mUpdateJson[flag] = update.dump();
    }
    mFilesJson = FilesList(mRelease->FilesJson()).dump();
    for (const auto& a : mRelease->Archives()) {
        OJson child = OJson::object();
        child["resversion"] = a.resversion;
        child["ptype"] = static_cast<int>(a.ptype);
        child["remark"] = a.remark;
        child["respath"] = "";
        child["resname"] = a.resname;
        child["filehash"] = a.filehash;
        child["filesize"] = a.filesize;
        std::string text = child.dump();
        text.pop_back();  // the closing brace: the address follows
        // One entry is added per archive, in the order of Archives(), because CheckUpdate uses an
        // archive's index there to find its entry here. The record stays open after "url": until
        // CheckUpdate adds the quoted address and the brace.
        mArchiveJson.emplace_back(text + ",\"url\":", "/files/" + EscapePath(a.file));
    }
}

std::string UpdateService::BaseUrl(const ApiRequest& req) const {
    // The constructor took trailing slashes off this address, and the prepared paths begin with
    // "/files/", so joining them gives exactly one slash.
    if (!mPublicUrl.empty()) return mPublicUrl;
    if (SafeHost(req.host)) return "http://" + req.host;
    return mFallbackUrl;
}

ApiReply UpdateService::CheckUpdate(const ApiRequest& req) {
    // The archive kinds in the order of the answer, with the field of the installed version
    // and the answer's key.
    struct Kind {
        eResPType ptype;               // archive kind
        const char* field;             // installed version in the request
        const char* name;              // key in "resinfo"
        const ReleaseArchive* newest;  // what to announce; null when nothing newer
    } kinds[] = {{eResPType::Res, "resversion", "res", nullptr},
                 {eResPType::Dat, "datversion", "dat", nullptr},
                 {eResPType::Hdd, "hddversion", "hdd", nullptr}};
    int installed[3] = {0, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
        auto v = req.IntField(kinds[i].field);
        // All three versions are read before any output is built, so a bad field refuses the whole
        // request.
        if (!v.ok()) return ApiReply::Refuse(v.error());
        installed[i] = static_cast<int>(v.value());
    }
    bool any = false;
    const ReleaseArchive* newData = nullptr;
    for (size_t i = 0; i < 3; ++i) {
        kinds[i].newest = mRelease->Newest(kinds[i].ptype, installed[i]);
        any = any || kinds[i].newest;
        if (kinds[i].ptype == eResPType::Dat) newData = kinds[i].newest;
    }
    std::string data;
    data.reserve(2048);
    data += "{\"config\":";
    data += mConfigJson;
    data += ",\"update\":";
    // Only a client below the minimum gets record 1: with a minimum of 12, version 11 gets
    // "checkupdate" 1 and version 12 gets 0.
    data += mUpdateJson[req.versionCode < mRelease->MinVersionCode() ? 1 : 0];
    data += ",\"resinfo\":";
    // With nothing newer, "resinfo" is a plain null without the inner keys, and no base address is
    // worked out.
    if (!any) {
        data += "null";
    } else {
        std::string base = BaseUrl(req);
        const auto& archives = mRelease->Archives();
        for (const auto& kind : kinds) {
            // The address comparison finds the first element, which opens the object even when its
            // own value is null. It works only because `kind` is a reference into the array; a
            // copy would never match.
            data += &kind == kinds ? "{\"" : ",\"";
            data += kind.name;
            data += "\":";
            if (!kind.newest) {
                data += "null";
                continue;
            }
            // The subtraction gives the archive's index, so Newest must return a pointer into this
            // same Archives() vector.
            const auto& pre = mArchiveJson[static_cast<size_t>(kind.newest - archives.data())];
            data += pre.first;
            // Dumping the address as a JSON string adds the quotes and any escapes it needs.
            data += OJson(base + pre.second).dump();
            data += '}';
        }
        // The package file names matter only when a new data archive comes.
        data += ",\"files\":";
        data += newData ? mFilesJson : "null";
        data += '}';
    }
    data += ",\"serverlist\":";
    // This text goes in unparsed, so it must be valid JSON itself or the whole answer is not.
    data += mRelease->ServerListJson();
    data += '}';
    return ApiReply::Ok(std::move(data));
}

ApiReply UpdateService::Announcement(const ApiRequest&) {
    return ApiReply::Ok(mAnnouncement);
}

}  // namespace Qel::Server
