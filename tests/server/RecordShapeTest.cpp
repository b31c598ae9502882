// Every answer reads into the client's record type without losing a key or a value: the
// server's keys are the records' keys, with the records' types.
#include "ServerTestSupport.h"
#include "src/data/JAmmountmentInfo.h"
#include "src/data/JChapterUnlockInfo.h"
#include "src/data/JCheckUpdate.h"
#include "src/data/JNovelInfo.h"
#include "src/data/JOptionResult.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/data/JRoleName.h"
#include "src/data/JStartRead.h"
#include "src/data/JUserData.h"
#include "src/data/JUserInfo.h"
#include "src/data/RecordJson.h"

namespace QelTest {
namespace {

// Sends commands to a running server and passes each answer's "data" through the client's record
// type and back to JSON, then compares the result with what the server sent. ExpectShape makes the
// round trip and Within does the one-way comparison, so a key the record loses fails while a key
// it adds does not. The one test runs on SQLite only and follows a single player in order: the
// login supplies the uid and token that the player's later commands carry.
class RecordShapeTest : public ServerTest {};
INSTANTIATE_TEST_SUITE_P(Sqlite, RecordShapeTest, ::testing::Values(std::string("sqlite")));

// True when every key and value of `server` is in `record` (the record may have more keys).
bool Within(const Json& server, const Json& record, const std::string& path, std::string& why) {
    if (server.is_object()) {
        // The comma operator stores the message in `why` first and then returns false.
        if (!record.is_object()) return why = path + " is not an object in the record", false;
        // Only the server's keys are walked, which is what lets extra record keys pass. The path
        // grows with each level, so a fault deep inside reads like "login.uid".
        for (auto it = server.begin(); it != server.end(); ++it) {
            if (!record.contains(it.key()))
                return why = path + "." + it.key() + " is no key of the record", false;
            if (!Within(it.value(), record[it.key()], path + "." + it.key(), why)) return false;
        }
        return true;
    }
    if (server.is_array()) {
        // Arrays are stricter than objects: an extra element in the record is a difference,
        // because positions must match.
        if (!record.is_array() || record.size() != server.size()) return why = path + " differs", false;
        for (size_t i = 0; i < server.size(); ++i)
            if (!Within(server[i], record[i], path + "[" + std::to_string(i) + "]", why)) return false;
        return true;
    }
    // Numbers compare by value, so 1 and 1.0 agree even if the record holds the other number type.
    if (server.is_number() && record.is_number()) {
        if (server.get<double>() != record.get<double>()) return why = path + " changed", false;
        return true;
    }
    if (server != record) return why = path + " changed: " + server.dump() + " -> " + record.dump(), false;
    return true;
}

template <class T>
void ExpectShape(const Json& env, const char* what) {
    // A failed ASSERT leaves only this function; the test goes on with its next answer.
    ASSERT_EQ(env["code"], 1) << what << " " << env.dump();
    std::string text = env["data"].dump();
    auto rec = Qel::RecordJson::FromJson<T>(text);
    ASSERT_TRUE(rec.ok()) << what << ": " << rec.error();
    std::string why;
    EXPECT_TRUE(Within(env["data"], Json::parse(Qel::RecordJson::ToJson(rec.value())), what, why)) << why;
}

TEST_P(RecordShapeTest, AnswersReadIntoTheClientRecords) {
    Json login;
    {
        std::string name = UniqueName();
        Call(1100, {{"username", name}, {"pwd", EncryptPassword("secret-pass")}});
        login = Call(1101, {{"username", name}, {"pwd", EncryptPassword("secret-pass")}});
    }
    ExpectShape<Qel::JUserInfo>(login, "login");
    // The name may stay empty because Call reads only the uid and the token.
    Player p{login["data"]["uid"], login["data"]["token"], ""};
    ExpectShape<Qel::JCheckUpdate>(
        Call(1000, {{"resversion", "0"}, {"datversion", "0"}, {"hddversion", "0"}}), "check update");
    ExpectShape<Qel::JAmmountmentInfo>(Call(1010), "announcement");
    ExpectShape<Qel::JStartRead>(Call(2100, {}, &p), "start read");
    // The role and the prop are unlocked before the lists are read: an empty array would pass
    // Within without checking a single element.
    Call(2240, {{"roleids", "[1,2]"}, {"conid", "1001"}, {"chapterid", "101"}}, &p);
    Call(2160, {{"sceneid", "50"}, {"proid", "501"}}, &p);
    ExpectShape<Qel::JOptionResult>(Call(2205, {{"chapterid", "101"}, {"conid", "1003"}, {"opid", "12"}}, &p),
                                    "commit");
    ExpectShape<std::vector<std::shared_ptr<Qel::JRoleName>>>(
        Call(2230, {{"chapterid", "101"}, {"type", "101"}, {"roleid", "2"}, {"conid", "1004"}}, &p),
        "role check");
    ExpectShape<Qel::JUserData>(Call(2000, {}, &p), "user data");
    ExpectShape<Qel::JNovelInfo>(Call(2010, {}, &p), "novel info");
    ExpectShape<Qel::JChapterUnlockInfo>(Call(2025, {{"chapterid", "101"}}, &p), "chapter unlock");
    ExpectShape<std::vector<std::shared_ptr<Qel::JPanoramaPropInfo>>>(Call(2165, {}, &p), "props");
    // Chapter 201 is where option 12, committed above, leads, so the player can finish it here.
    std::string next = "{\"chapterid\":201,\"lineid\":0,\"time\":\"0\"}";
    ExpectShape<Qel::JStartRead>(Call(2115, {{"data", EncryptData(next)}}, &p), "next chapter");
}

}  // namespace
}  // namespace QelTest
