// TypewriterText: a text that reveals itself character by character behind a soft edge.
// It leans on Eng::Text laying out one quad per UTF-16 unit in string order: after the
// glyph quads are built it rewrites the vertex alphas by position (it is its own mesh
// modifier), so quad i fades by where character i stands relative to the reveal head.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/gfx/3d/MeshData.h"
#include "engine/ui/Text.h"

namespace Qel {

class TypewriterText : public Eng::Text, public Eng::IMeshModifier {
public:
    using Action = std::function<void()>;

    // A rich-text tag: "<", the shortest run up to ">".
    static inline const std::string tagMatch = "<.*?(>)";

    float m_FadeCharLength = 3;       // length of the soft edge, in characters
    std::map<int, int> mRichTextMap;  // start index (UTF-16) of each tag -> its length
    float mAllDuration = 0;           // seconds of the running reveal
    Action mActionPlayFinish;         // set by OnComplete; when the reveal ends or is cut short
    Action mActionPlayDone;           // after mActionPlayFinish when the reveal ends by itself

    // Stops a running reveal, sets the text and starts revealing it over allDuration
    // seconds; onStart runs once the text is in place (before the first step).
    TypewriterText* StartSmoothText(const std::string& text, float allDuration,
                                    const Action& onStart = nullptr);
    TypewriterText* OnComplete(Action action);
    // Cuts a running reveal short: everything visible, mActionPlayFinish runs (only it).
    void StopSmoothText();
    // Shows the whole text at once (a finished reveal) without running any callback.
    void ShowFinish();

    bool IsPlaying() const { return mPlaying; }
    float HeadCharSmoothIndex() const { return m_HeadCharSmoothIndex; }
    // Moves the reveal head (characters, tags included) and redraws.
    void SetHeadCharSmoothIndex(float head);
    // UTF-16 length of the current text, tags included.
    int TextLength() const { return mTextLength; }

    void ModifyMesh(Eng::MeshData& mesh) override;

protected:
    void Update() override;

private:
    float m_HeadCharSmoothIndex = 0;  // the reveal head; see SetHeadCharSmoothIndex
    bool mPlaying = false;            // a reveal is running
    float mSpeed = 0;                 // characters per second of the running reveal
    int mTextLength = 0;              // UTF-16 units of the text being revealed
};

}  // namespace Qel
