// A headless game frame for the content update: the shared-screen scene with the update
// subsystem installed, the files cache of a temporary data directory, a recorder of every
// answer the download manager sends, and small helpers that make archives and records.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/core/IMsgReceiver.h"
#include "src/data/JCheckUpdate.h"
#include "src/update/MsgDownload.h"
#include "src/update/MsgUnZip.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {

// Every message of the ids it listens to, copied as it arrived.
class AnswerRecorder : public Qel::IMsgReceiver {
public:
    struct Seen {
        int id = 0;                   // event id
        float progress = 0;           // progress messages
        int position = 0, total = 0;  // progress and unzip answers
        std::string tip;              // progress TipText
        std::string error;            // done messages' ErrorMsg
        int toast = 0;                // unzip answers
        Qel::DownList downData;       // download answers
    };
    void ProcessMsg(int eventId, Qel::MsgBase& msg) override;
    int Count(int id) const;
    std::vector<Seen> Of(int id) const;
    std::vector<Seen> seen;  // in arrival order
};

class UpdateTestScene : public UITestScene {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames until `done` holds or `seconds` of game time passed.
    template <class F>
    bool RunUntil(F done, float seconds = 10) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // The files cache of the data directory (with a trailing separator).
    std::string Cache() const;
    // A download record for `resname` served at `url` with these bytes' size and digest.
    static std::shared_ptr<Qel::JResChildInfo> Record(const std::string& resname, const std::string& url,
                                                      const std::string& bytes, Qel::eResPType type,
                                                      int version = 1);
    // A ZIP archive's bytes with these entries (a name ending in "/" is a directory).
    static std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries);
    // Sends a download request answered under the update screen's ids.
    void SendDownload(const Qel::DownList& list);
    // Sends an unpack request for these archives into `target`.
    void SendUnZip(const std::vector<std::string>& paths, const std::string& target, bool deleteZip = true);
    // The file's bytes ("" when missing).
    static std::string Read(const std::filesystem::path& file);
    static void Write(const std::filesystem::path& file, const std::string& bytes);

    AnswerRecorder answers;  // registered for 3003 to 3011
};

}  // namespace QelTest
