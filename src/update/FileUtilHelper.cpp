// FileUtilHelper: the streamed MD5 of Eng::Crypto with the game's failure rule.
#include "src/update/FileUtilHelper.h"

#include "engine/io/Crypto.h"
#include "src/core/JLog.h"

namespace Qel {

std::string FileUtilHelper::GetFileMd5(const std::string& path) {
    auto md5 = Eng::Crypto::Md5FileHex(path);
    if (!md5) {
        JLog::E(md5.error(), "FileUtilHelper");
        return "";
    }
    return *md5;
}

}  // namespace Qel
