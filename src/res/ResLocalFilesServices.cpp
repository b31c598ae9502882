// ResLocalFilesServices: one request per file; texts, textures, clips and skeleton
// objects as the handles of a ResAsset.
#include "src/res/ResLocalFilesServices.h"

#include <memory>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Http.h"
#include "engine/media/AudioClip.h"
#include "engine/media/SkeletonBundle.h"
#include "src/core/JLog.h"
#include "src/res/ResMedia.h"

namespace Qel {
namespace {

const char* TypeName(eFileType t) {
    switch (t) {
        case eFileType::Default:
            return "Default";
        case eFileType::Text:
            return "Text";
        case eFileType::Audio:
            return "Audio";
        case eFileType::Texture:
            return "Texture";
        case eFileType::SpineObj:
            return "SpineObj";
    }
    return "Unknown";
}

// A path without a scheme is a local file: libcurl would otherwise guess http.
std::string RequestUrl(const std::string& path) {
    if (path.find("://") != std::string::npos) return path;
    return "file://" + path;
}

// Turns the answer's bytes into the object of `type` (any thread).
Eng::Result<ResAsset> Convert(eFileType type, std::string bytes, const std::string& path) {
    switch (type) {
        case eFileType::Text:
            return ResAsset(std::make_shared<std::string>(std::move(bytes)));
        case eFileType::Texture: {
            auto tex = Eng::Texture::Decode(bytes);
            if (!tex.ok()) return Eng::Fail(tex.error());
            return ResAsset(tex.value());
        }
        case eFileType::Audio: {
            auto clip = ResMedia::DecodeClip(std::move(bytes), ResAudioType::Unknown, path);
            if (!clip.ok()) return Eng::Fail(clip.error());
            return ResAsset(clip.value());
        }
        case eFileType::SpineObj: {
            // The skeleton object is the bundle itself.
            auto bundle = ResMedia::LoadBundleBytes(std::move(bytes), path);
            if (!bundle.ok()) return Eng::Fail(bundle.error());
            return ResAsset(bundle.value());
        }
        case eFileType::Default:
            break;
    }
    return Eng::Fail("unsupported type");
}

// Loads one file and calls `done` with the outcome on the main thread: transport errors
// as (path, empty asset) after logging, conversion failures not at all for audio.
void LoadOne(eFileType type, std::string key, std::string path,
             std::function<void(bool transportOk, std::pair<std::string, ResAsset>)> done) {
    Eng::HttpRequest req;
    req.url = RequestUrl(path);
    req.timeoutSeconds = ResLocalFilesServices::TIMEOUT_SECONDS;
    req.onDone = [type, key, path, done](Eng::HttpResponse& resp) {
        if (!resp.ok()) {
            JLog::E("error==" + resp.ErrorText() + "  key==" + key + "  Value==" + path);
            done(false, {path, ResAsset()});
            return;
        }
        Eng::ThreadPool::Instance().Submit([type, key, path, done, bytes = std::move(resp.body)]() mutable {
            auto obj = Convert(type, std::move(bytes), path);
            Eng::MainThreadQueue::Post([type, key, path, done, obj = std::move(obj)]() mutable {
                if (obj.ok()) {
                    done(true, {key, obj.value()});
                } else if (type == eFileType::Audio) {
                    JLog::E("加载的文件有问题+" + key + "   " + path);
                } else {
                    // A picture or bundle that cannot be made: the caller hears a null object.
                    JLog::E("error==" + obj.error() + "  key==" + key + "  Value==" + path);
                    done(true, {key, ResAsset()});
                }
            });
        });
    };
    Eng::HttpClient::Instance().Send(std::move(req));
}

}  // namespace

void ResLocalFilesServices::GetSingleLocalFile(MsgResSingleFileInfo info) {
    switch (info.FileType) {
        case eFileType::Text:
        case eFileType::Audio:
        case eFileType::Texture:
        case eFileType::SpineObj:
            break;
        default:
            JLog::E(std::string("未设定所获取文件类型") + TypeName(info.FileType));
            return;
    }
    auto cb = std::move(info.SingleResCallBack);
    LoadOne(info.FileType, info.ReqInfo.first, info.ReqInfo.second,
            [cb](bool, std::pair<std::string, ResAsset> r) {
                if (cb) cb(std::move(r));
            });
}

namespace {

// One file after the other, in request order; the map of what loaded at the end.
void LoadNext(std::shared_ptr<MsgResMuitiFilesInfo> info, size_t index,
              std::shared_ptr<std::map<std::string, ResAsset>> out) {
    if (index >= info->MultiReqInfos.size()) {
        if (info->MultiResCallBack) info->MultiResCallBack(std::move(*out));
        return;
    }
    const auto& [key, path] = info->MultiReqInfos[index];
    Eng::HttpRequest req;
    req.url = RequestUrl(path);
    req.timeoutSeconds = ResLocalFilesServices::TIMEOUT_SECONDS;
    req.onDone = [info, index, out, key = key, path = path](Eng::HttpResponse& resp) {
        if (!resp.ok()) {
            JLog::E("获取本地文件失败：" + path + "," + resp.ErrorText());
            LoadNext(info, index + 1, out);
            return;
        }
        Eng::ThreadPool::Instance().Submit(
            [info, index, out, key, path, bytes = std::move(resp.body)]() mutable {
                auto obj = Convert(info->FileType, std::move(bytes), path);
                Eng::MainThreadQueue::Post([info, index, out, key, path, obj = std::move(obj)]() mutable {
                    if (obj.ok())
                        (*out)[key] = obj.value();
                    else
                        JLog::E("获取本地文件失败：" + path + "," + obj.error());
                    LoadNext(info, index + 1, out);
                });
            });
    };
    Eng::HttpClient::Instance().Send(std::move(req));
}

}  // namespace

void ResLocalFilesServices::GetMultiLocalFiles(MsgResMuitiFilesInfo info) {
    auto shared = std::make_shared<MsgResMuitiFilesInfo>(std::move(info));
    LoadNext(shared, 0, std::make_shared<std::map<std::string, ResAsset>>());
}

}  // namespace Qel
