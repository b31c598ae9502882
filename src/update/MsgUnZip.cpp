// Filling unpack requests from a download list or a single archive.
#include "src/update/MsgUnZip.h"

#include "engine/io/Files.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"

namespace Qel {

void MsgUnZip::ToNamePath(const DownList& dataList, const DatFileList& /*fileList*/) {
    ZipName.clear();
    ZipPath.clear();
    PType.clear();
    for (const auto& d : dataList) {
        // A null record is skipped before any push, so the three lists stay aligned by index;
        // positions in the answers then count kept archives, not entries of dataList.
        if (!d) continue;
        ZipName.push_back(d->ShowName);
        PType.push_back(d->ptype);
        ZipPath.push_back(d->SavePath());
    }
    UnZipPath = GlobalPath::GetLocalResFileCachePath(false);
}

void MsgUnZip::ToNamePath(const std::string& name, const std::string& path) {
    ZipName = {name};
    PType = {eResPType::Res};
    ZipPath = {path};
    UnZipPath = GlobalPath::DataLanguageDirectory();
    // UnZipOne refuses a target that is not an existing directory, so the directory must be there
    // before the request is sent.
    if (auto st = Eng::EnsureDir(UnZipPath); !st) JLog::E(st.error(), "MsgUnZip");
}

}  // namespace Qel
