// IResLocalFiles: the local-file service as panels see it: loads one file (or several of
// one kind) from a full path or URL and calls back with the loaded object.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/core/ResAsset.h"

namespace Qel {

// Kind of file a local-file request loads.
enum class eFileType { Default = 0, Text = 1, Audio = 2, Texture = 3, SpineObj = 4 };

// One file: the caller's key and the file, called back once with the key and the object
// (the text or the engine's asset handle).
struct MsgResSingleFileInfo {
    eFileType FileType = eFileType::Default;      // what to load
    std::pair<std::string, std::string> ReqInfo;  // caller's key, full path or URL
    std::function<void(std::pair<std::string, ResAsset>)> SingleResCallBack;  // key and loaded object
};

// Several files of one kind, loaded one after the other in the given order; the callback
// gets the objects that loaded, by key.
struct MsgResMuitiFilesInfo {
    eFileType FileType = eFileType::Default;                                // what to load
    std::vector<std::pair<std::string, std::string>> MultiReqInfos;         // key -> path, in request order
    std::function<void(std::map<std::string, ResAsset>)> MultiResCallBack;  // loaded objects by key
};

class IResLocalFiles {
public:
    virtual ~IResLocalFiles() = default;
    virtual void GetSingleLocalFile(MsgResSingleFileInfo info) = 0;
    virtual void GetMultiLocalFiles(MsgResMuitiFilesInfo info) = 0;
};

}  // namespace Qel
