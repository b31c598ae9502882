// Qel::Autoplayer: plays the game headless as a player would. Once per frame it reads the
// screen through the scene graph (the panels open on the common and popup layers, their
// buttons, fields and texts), writes what changed to the transcript, and answers the
// topmost panel with input events only (taps and typed text through the event system), by
// the simplest path that moves the game on. It never calls game code, so a run that ends
// well shows the real screens work. It knows the screens by their panel and part names.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "src/autoplay/AutoplayInput.h"
#include "src/autoplay/AutoplayPolicy.h"
#include "src/autoplay/Transcript.h"

namespace Eng {
class App;
class Node;
}  // namespace Eng

namespace Qel {

struct AutoplayOptions {
    AutoplayPolicy policy;        // the choices
    float capSeconds = 0;         // game seconds at most; 0: until an ending
    float softLockSeconds = 60;   // game seconds without progress that end the run
    bool shots = false;           // name a screenshot for every panel opened, choice and ending
    std::string accountName;      // the fresh account registered at the account login
    std::string accountPassword;  // its password
};

class Autoplayer : private AutoplayInput {
public:
    enum class eState { Playing, Ended, CapReached, SoftLocked };

    // Starts watching `app`'s screen from the next frame on; the transcript outlives this.
    Autoplayer(Eng::App& app, AutoplayOptions options, Transcript& transcript);
    ~Autoplayer();
    Autoplayer(const Autoplayer&) = delete;
    Autoplayer& operator=(const Autoplayer&) = delete;

    eState State() const { return mState; }
    // 0 at an ending, 4 at the cap, 3 on a soft lock (1 while playing).
    int ExitStatus() const;
    // What ended the run, one line for the terminal.
    const std::string& Message() const { return mMessage; }

    // A command the game server answered (any thread): written at the next frame.
    void ServerCommand(int cmd, int code);
    // File names of the screenshots due since the last call, in order.
    std::vector<std::string> TakeShots();

private:
    struct OpenPanel {
        Eng::Ref<Eng::Node> node;  // the panel's root
        std::string name;          // its panel name
        bool popupLayer = false;   // on the popup layer (else the common layer)
        float openedAt = 0;        // game time it appeared
        bool behind = false;       // a scene under the background layer with a player of its own
        bool repeat = false;       // a toast with a text shown before: its lines are no progress
    };

    // AutoplayInput, for the panel players
    Eng::App& App() override { return mApp; }
    bool Tap(Eng::Node* node) override;
    bool TapFirst(Eng::Node* root, std::initializer_list<const char*> names) override;
    bool TypeInto(Eng::Node* field, const std::string& text) override;
    void Drag(std::vector<Eng::Vec2> uiPoints, float seconds) override;
    void Hold(Eng::Vec2 uiPoint, float seconds) override;
    bool Busy() const override { return mGestureNext < mGesture.size(); }
    size_t Choose(const std::vector<std::string>& options) override;
    void Note(const std::string& kind, std::vector<std::string> fields) override;
    float PanelAge() const override;
    const std::vector<std::string>& LinesRead() const override { return mLinesRead; }

    void OnFrame();
    bool StepGesture();
    void TrackPanels();
    void TrackReading();
    void Act();
    bool ActOn(OpenPanel& panel);
    bool TapAnyButton(Eng::Node* root);
    bool AnswerChoices(Eng::Node* root);
    void Shot(const std::string& what);
    void Progress();
    std::string ScreenSignature() const;
    void Finish(eState state, std::string message);

    Eng::App& mApp;
    AutoplayOptions mOptions;
    Transcript& mTranscript;
    int mHook = 0;                        // the frame hook
    eState mState = eState::Playing;      // how the run stands
    std::string mMessage;                 // why it ended
    std::vector<OpenPanel> mPanels;       // open panels, back to front (common, then popup)
    float mLastProgress = 0;              // game time of the last progress
    int mLinesSeen = 0;                   // transcript lines at the last look
    float mNextActAt = 0;                 // game time the next input may be sent
    bool mActed = false;                  // an input was sent since the last look
    std::string mSignatureAtAct;          // the screen when it was sent
    std::string mLastLine;                // the reading screen's last line written
    std::vector<std::string> mLinesRead;  // every line written, oldest first
    bool mRegistered = false;             // the fresh account's registration was sent
    // Toasts shown again (the periodic save's) are written but are no progress.
    std::set<std::string> mToastsSeen;  // every toast text shown so far
    int mRepeatLines = 0;               // lines written for repeated toasts
    struct DueShot {
        Eng::Ref<Eng::Node> panel;  // the panel it shows
        std::string what;           // the name's tail
        float at = 0;               // game time it is taken
    };
    std::vector<DueShot> mShotsDue;   // panel pictures waiting for their fade-in
    std::vector<std::string> mShots;  // screenshot names due
    int mShotCount = 0;               // screenshots named so far
    struct GestureStep {
        enum Kind { Down, Move, Up } kind;  // what is sent
        Eng::Vec2 uiPoint;                  // where, in UI points
        float at = 0;                       // game time it is due
    };
    std::vector<GestureStep> mGesture;      // the running drag or hold
    size_t mGestureNext = 0;                // its next step
    std::string mSignatureAtGesture;        // the screen when it started
    OpenPanel* mActingOn = nullptr;         // the panel a player is answering
    std::mutex mServerMutex;                // guards mServerLines
    std::vector<std::string> mServerLines;  // "cmd=N code=C" waiting for the main thread
};

}  // namespace Qel
