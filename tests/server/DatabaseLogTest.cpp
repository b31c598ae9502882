// Database failures in the log: one line each, whatever the backend's message looks like,
// and a failure that repeats is logged at most once a second with its count.
#include <chrono>
#include <regex>
#include <thread>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "ServerTestSupport.h"
#include "server/store/Database.h"

namespace QelTest {
namespace {

using Qel::Server::Database;
using Qel::Server::DbTx;

class DatabaseLogTest : public ServerTest {};
QEL_SERVER_BACKENDS(DatabaseLogTest);

TEST_P(DatabaseLogTest, RepeatedFailuresAreLoggedOnOneLineWithACount) {
    auto db = Database::Open(mDbUrl);
    ASSERT_TRUE(db.ok()) << db.error();
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
    auto logger = spdlog::default_logger();
    logger->sinks().push_back(sink);
    // PostgreSQL answers this with the statement and a caret on lines of their own.
    auto fail = [&] {
        auto st = db.value()->Transact(false, [](DbTx& tx) -> Eng::Status {
            auto r = tx.Run("SELECT missing_column FROM missing_log_table WHERE 1 = 1");
            return r.ok() ? Eng::Status{} : Eng::Fail(r.error());
        });
        EXPECT_FALSE(st.ok());
    };
    constexpr int BURST = 40;
    for (int i = 0; i < BURST; ++i) fail();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past the one-second window
    fail();
    logger->flush();
    logger->sinks().pop_back();

    int lines = 0;
    int counted = 0;
    std::regex repeated(R"(\((\d+) (times since the last report|more times)\))");
    for (const auto& text : sink->last_formatted()) {
        if (text.find("missing_log_table") == std::string::npos) continue;
        ++lines;
        std::string body = text.substr(0, text.find_last_not_of("\r\n") + 1);
        EXPECT_EQ(body.find('\n'), std::string::npos) << text;
        std::smatch m;
        counted += std::regex_search(body, m, repeated) ? std::stoi(m[1]) : 1;
    }
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 6);
    EXPECT_EQ(counted, BURST + 1);
}

}  // namespace
}  // namespace QelTest
