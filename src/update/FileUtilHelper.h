// FileUtilHelper: file digests for the update screen's integrity check.
#pragma once

#include <string>

namespace Qel {

class FileUtilHelper {
public:
    // MD5 of the file's bytes as 32 lower-case hexadecimal digits; "" (the error logged)
    // when the file cannot be opened or read. Streams the file; safe on worker threads.
    static std::string GetFileMd5(const std::string& path);
};

}  // namespace Qel
