// AutoplayScene<Scene>: a test scene with the autoplay over it: its transcript in the
// test's folder, its options, and frames run until a condition holds or the run ends.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "src/autoplay/Autoplayer.h"

namespace QelTest {

template <class Scene>
class AutoplayScene : public Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        ASSERT_TRUE(mTranscript.Open((this->mRoot / "transcript.txt").string()).ok());
    }
    void TearDown() override {
        mPlayer.reset();
        Scene::TearDown();
    }
    Qel::Autoplayer& Play() {
        mPlayer = std::make_unique<Qel::Autoplayer>(*this->app, mOptions, mTranscript);
        return *mPlayer;
    }
    // Frames until `done` or the autoplay stops, at most `seconds` of game time (the
    // autoplay starts with the first call if it is not running yet).
    template <class F>
    bool PlayUntil(F done, float seconds) {
        if (!mPlayer) Play();
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            if (mPlayer->State() != Qel::Autoplayer::eState::Playing) return false;
            this->Step();
        }
        return done();
    }
    // The transcript written so far.
    std::string Written() {
        std::ifstream in(this->mRoot / "transcript.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    Qel::Transcript mTranscript;               // written into the test's folder
    Qel::AutoplayOptions mOptions;             // the run's options
    std::unique_ptr<Qel::Autoplayer> mPlayer;  // the autoplay under test
};

}  // namespace QelTest
