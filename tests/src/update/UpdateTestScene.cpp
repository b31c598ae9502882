// UpdateTestScene: set-up of the content update tests.
#include "tests/src/update/UpdateTestScene.h"

#include <zip.h>

#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/Platform.h"
#include "engine/io/Crypto.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/MsgCenter.h"
#include "src/update/DownloadManager.h"
#include "src/update/InstallUpdate.h"

namespace QelTest {

using namespace Qel;

// The message's dynamic type decides which fields are copied. One that is none of these three
// types, such as a plain CheckUpdateAgain, is still recorded with its id and default values, so
// Count works for it too.
void AnswerRecorder::ProcessMsg(int eventId, MsgBase& msg) {
    Seen s;
    s.id = eventId;
    if (auto* p = dynamic_cast<MsgDownProgress*>(&msg)) {
        s.progress = p->Progress;
        s.position = p->Position;
        s.total = p->Total;
        s.tip = p->TipText;
    } else if (auto* d = dynamic_cast<MsgDownDone*>(&msg)) {
        s.error = d->ErrorMsg;
        s.downData = d->DownData;
    } else if (auto* u = dynamic_cast<MsgUnZipDone*>(&msg)) {
        s.error = u->ErrorMsg;
        s.position = u->Position;
        s.toast = u->Toast;
    }
    seen.push_back(std::move(s));
}

int AnswerRecorder::Count(int id) const {
    return static_cast<int>(Of(id).size());
}

std::vector<AnswerRecorder::Seen> AnswerRecorder::Of(int id) const {
    std::vector<Seen> out;
    for (const auto& s : seen)
        if (s.id == id) out.push_back(s);
    return out;
}

// The global data is reset before its data context and the update subsystem are installed, so no
// test starts with another's state. The recorder registers last.
void UpdateTestScene::SetUp() {
    UITestScene::SetUp();
    Eng::Platform::Set(std::make_shared<Eng::PlatformServices>());  // no quit asked yet
    GlobalGameData::ResetForTests();
    GlobalGameData::InstallDataContext();
    InstallUpdate();
    std::vector<int> ids;
    // Walks the ids as consecutive integers, 3003 to 3011. An id added inside that range is
    // recorded without a change here; one outside it is not.
    for (int id = EventUI::CheckUpdateAgain; id <= EventUI::UIUnZipResAssetError; ++id) ids.push_back(id);
    MsgCenter::Instance().RegisterMsg(&answers, ids);
}

void UpdateTestScene::TearDown() {
    // Downloads are stopped while the scene still exists, before the base class takes it down.
    DownloadManager::Instance().StopAll();
    UITestScene::TearDown();
    GlobalGameData::ResetForTests();
}

std::string UpdateTestScene::Cache() const {
    return GlobalPath::GetLocalResFileCachePath(false);
}

std::shared_ptr<JResChildInfo> UpdateTestScene::Record(const std::string& resname, const std::string& url,
                                                       const std::string& bytes, eResPType type,
                                                       int version) {
    auto r = std::make_shared<JResChildInfo>();
    r->resname = resname;
    r->url = url;
    // Size and digest both come from the given bytes, so the record matches a download only if the
    // server sends exactly these.
    r->filesize = static_cast<int>(bytes.size());
    r->filehash = Eng::Crypto::Md5Hex(bytes);
    r->ptype = type;
    r->resversion = version;
    return r;
}

std::string UpdateTestScene::Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // libzip directly, so that names our own writer refuses can be stored too.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("qel-update-zip-" + std::to_string(std::random_device{}()) + ".zip");
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return {};
    for (const auto& [name, data] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(z, name.c_str(), 0);
            continue;
        }
        // With a last argument of 0 libzip neither copies nor frees the buffer. It reads the data
        // only in zip_close, so the entries must stay alive until then.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, name.c_str(), src, 0);
    }
    // The archive is written to disk here, so reading the file any earlier would miss the entries.
    zip_close(z);
    std::string bytes = Read(file);
    std::filesystem::remove(file);
    return bytes;
}

void UpdateTestScene::SendDownload(const DownList& list) {
    MsgDownload msg;
    msg.DownData = list;
    msg.ProgressInfoID = EventUI::UIDownloadProgress;
    msg.BackDoneID = EventUI::UIDownloadDone;
    msg.ErrorID = EventUI::UIDownloadFail;
    MsgCenter::Instance().SendMsg(msg);
}

void UpdateTestScene::SendUnZip(const std::vector<std::string>& paths, const std::string& target,
                                bool deleteZip) {
    MsgUnZip msg;
    msg.ZipPath = paths;
    // ZipName and PType run parallel to ZipPath, so each archive needs one element in both; two
    // paths get the names 包0 and 包1.
    for (size_t i = 0; i < paths.size(); ++i) {
        msg.ZipName.push_back("包" + std::to_string(i));
        msg.PType.push_back(eResPType::Res);
    }
    msg.UnZipPath = target;
    msg.DelOriZip = deleteZip;
    msg.ProgressInfoID = EventUI::UIUnZipProgress;
    msg.BackDoneID = EventUI::UIUnZipResDone;
    msg.ErrorID = EventUI::UIUnZipResError;
    MsgCenter::Instance().SendMsg(msg);
}

// A missing file and an empty one both give an empty string; use an existence check where the
// difference matters.
std::string UpdateTestScene::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void UpdateTestScene::Write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so a Read that follows sees all the
    // bytes.
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace QelTest
