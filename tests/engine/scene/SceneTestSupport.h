// Shared helpers of the scene tests: a fixture that clears the scene tree and a
// component that records its lifecycle calls into a shared journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/layout/LayoutRebuilder.h"

namespace Eng::Test {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Writes "<tag>.<Hook>" for each lifecycle call.
class Recorder : public Component {
public:
    // The tag is a constructor argument because Awake runs inside AddComponent.
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    std::string tag;

protected:
    void Awake() override { Journal().push_back(tag + ".Awake"); }
    void OnEnable() override { Journal().push_back(tag + ".OnEnable"); }
    void Start() override { Journal().push_back(tag + ".Start"); }
    void Update() override { Journal().push_back(tag + ".Update"); }
    void LateUpdate() override { Journal().push_back(tag + ".LateUpdate"); }
    void OnDisable() override { Journal().push_back(tag + ".OnDisable"); }
    void OnDestroy() override { Journal().push_back(tag + ".OnDestroy"); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    void TearDown() override {
        SceneTree::DestroyAll();
        Log::SetSink(nullptr);
    }
    // Captures error lines logged during the test.
    void CaptureLog() {
        Log::SetSink([this](LogLevel level, std::string_view text) {
            if (level >= LogLevel::Warn) mLogged.emplace_back(text);
        });
    }
    std::vector<std::string> mLogged;
};

}  // namespace Eng::Test
