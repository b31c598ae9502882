// JContentToCacheInfo: what an item needs on screen, read from its record.
#include "src/res/JContentToCacheInfo.h"

#include "src/core/GlobalPath.h"
#include "src/data/JConInfo.h"

namespace Qel {
namespace {

// Collects name and path pairs from a content record, leaving out empty entries and values that
// name no file to preload. Of keeps the first result inside the item, so later changes to the
// record do not reach it.
bool EndsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first because the unsigned subtraction would wrap for a short name:
    // "mp4" has 3 characters against 4. The match is case-sensitive.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

JContentToCacheInfo JContentToCacheInfo::Build(const JConInfo& con) {
    JContentToCacheInfo info;
    // Videos are played elsewhere, not preloaded as pictures.
    if (con.bginfo && con.bginfo->HasBg() && !EndsWith(con.bginfo->bgfile, ".mp4"))
        info.Texture2DPath.emplace_back(con.bginfo->bgfile, con.bginfo->BGFilePath());
    const std::string cache = GlobalPath::GetDataFilesCachePath(false);
    for (const std::string& s : con.sounds)
        if (!s.empty()) info.AudioPath.emplace_back(s, cache + s);
    for (const std::string& v : con.voices)
        if (!v.empty()) info.AudioPath.emplace_back(v, cache + v);
    // "follow" and "clear" are not treated as file names; without this test they would be queued
    // as audio paths.
    if (!con.bgmfile.empty() && con.bgmfile != "follow" && con.bgmfile != "clear")
        info.AudioPath.emplace_back(con.bgmfile, cache + con.bgmfile);
    if (con.roledata) {
        auto addRole = [&info](const std::shared_ptr<JRoleDataInfo>& role) {
            if (!role) return;
            const std::string path = role->SpinePath();
            // The path serves as both key and value. A role that both speaks and is addressed is
            // added twice.
            if (!path.empty()) info.RoleIds.emplace_back(path, path);
        };
        addRole(con.roledata->say);
        for (const auto& to : con.roledata->to) addRole(to);
    }
    return info;
}

std::shared_ptr<JContentToCacheInfo> JContentToCacheInfo::Of(JConInfo& con) {
    if (!con.CacheInfo) con.CacheInfo = std::make_shared<JContentToCacheInfo>(Build(con));
    // The cast is unchecked, so CacheInfo must hold nothing but this type.
    return std::static_pointer_cast<JContentToCacheInfo>(con.CacheInfo);
}

}  // namespace Qel
