// The platform tests' frame: the shared-screen scene with the platform layer installed,
// a private key-value store, an in-memory credential store, a recording Java side, and
// message counters for the UI ids the platform sends.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/core/IAnalyticsService.h"
#include "src/core/IMsgReceiver.h"
#include "src/platform/bridge/IJavaCalls.h"
#include "src/platform/desktop/ICredentialStore.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {

// The Java side as the Android bridge sees it: records every call and answers from a table.
class RecordingJava : public Platform::IJavaCalls {
public:
    struct Call {
        std::string className, field, method;   // where it went
        Platform::eJavaType result;             // the result type asked for
        std::vector<Platform::JavaValue> args;  // in order
    };
    void NewObject(const std::string& className) override { constructed.push_back(className); }
    Platform::JavaValue CallStatic(const std::string& className, const std::string& field,
                                   const std::string& method, Platform::eJavaType result,
                                   const std::vector<Platform::JavaValue>& args) override {
        calls.push_back({className, field, method, result, args});
        auto it = answers.find(method);
        return it == answers.end() ? Platform::JavaValue{} : it->second;
    }
    std::vector<std::string> constructed;                // classes constructed
    std::vector<Call> calls;                             // in order
    std::map<std::string, Platform::JavaValue> answers;  // method -> result
};

// A protected storage that answers (or not), kept in memory.
class MemoryCredentialStore : public Platform::ICredentialStore {
public:
    bool available = true;                       // whether it answers
    std::map<std::string, std::string> secrets;  // account -> secret
    bool Available() override { return available; }
    bool Store(const std::string& a, const std::string& s) override {
        if (!available) return false;
        secrets[a] = s;
        return true;
    }
    std::optional<std::string> Lookup(const std::string& a) override {
        auto it = secrets.find(a);
        if (!available || it == secrets.end()) return std::nullopt;
        return it->second;
    }
    void Clear(const std::string& a) override { secrets.erase(a); }
};

// An analytics service that keeps what it is told, with the thread of each event.
class RecordingAnalytics : public Qel::IAnalyticsService {
public:
    struct Event {
        std::string name;                               // event name
        std::map<std::string, std::string> properties;  // texts (numbers in decimal)
        std::thread::id thread;                         // where it was reported
    };
    void Init(const std::string& id, const std::string& channel, const std::string& version) override {
        initChannel = channel;
        initVersion = version;
        clientId = id;
    }
    void OnEvent(const std::string& name, const Qel::AnaProperties& properties) override;
    void SetProfileId(const std::string& id) override { profileId = id; }
    void SetProfileName(const std::string& name) override { profileName = name; }
    void ClearProfileName() override { profileName.clear(); }

    std::mutex mutex;                                // events may come from any thread
    std::vector<Event> events;                       // in order
    std::string clientId, initChannel, initVersion;  // of Init
    std::string profileId, profileName;              // the profile in force
};

// Counts the messages of the ids it listens to.
class MsgCounter : public Qel::IMsgReceiver {
public:
    void ProcessMsg(int eventId, Qel::MsgBase& msg) override;
    std::map<int, int> counts;                // id -> messages
    std::vector<std::shared_ptr<void>> data;  // payloads of InitPlatformDone
};

class PlatformTestScene : public UITestScene {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames until `done` holds or `seconds` of game time pass; true when it held.
    template <class F>
    bool RunUntil(F done, float seconds = 5) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The text of the open toast ("" when none).
    std::string ToastText();
    int Count(int eventId) { return counter->counts[eventId]; }

    std::shared_ptr<RecordingJava> java;
    std::shared_ptr<MemoryCredentialStore> credentials;
    std::shared_ptr<MsgCounter> counter;
    std::shared_ptr<RecordingAnalytics> analytics;
};

}  // namespace QelTest
