// ResLocalFilesServices: the local-file service (IResLocalFiles): loads one file of a
// given kind from a full path or URL through the HTTP client (5 s time-out), decodes it
// off the main thread and calls back at most once.
#pragma once

#include "src/core/IResLocalFiles.h"

namespace Qel {

class ResLocalFilesServices final : public IResLocalFiles {
public:
    void GetSingleLocalFile(MsgResSingleFileInfo info) override;
    void GetMultiLocalFiles(MsgResMuitiFilesInfo info) override;

    static constexpr double TIMEOUT_SECONDS = 5;  // per file
};

}  // namespace Qel
