// TypewriterText: the reveal routine (one step per frame in Update) and the vertex alphas.
#include "src/reading/TypewriterText.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Utf16.h"

namespace Qel {

namespace {

constexpr float EPSILON = 1e-4f;

// Every "<" followed by the shortest run up to ">" on the same line (what tagMatch
// matches), as UTF-16 start index -> length.
std::map<int, int> CollectTags(const std::u16string& text) {
    std::map<int, int> tags;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[i] != u'<') continue;
        for (int j = i + 1; j < n; ++j) {
            if (text[j] == u'\n' || text[j] == u'\r') break;
            if (text[j] == u'>') {
                tags[i] = j - i + 1;
                i = j;
                break;
            }
        }
    }
    return tags;
}

}  // namespace

TypewriterText* TypewriterText::StartSmoothText(const std::string& text, float allDuration,
                                                const Action& onStart) {
    // A reveal still running is dropped without its callbacks: they belong to the old line.
    mPlaying = false;
    mAllDuration = allDuration;
    SetText("");
    SetText(text);
    if (onStart) onStart();

    const std::u16string units = Eng::ToUtf16(GetText());
    mTextLength = static_cast<int>(units.size());
    mSpeed = allDuration > 0 ? static_cast<float>(mTextLength) / allDuration : 0;
    mRichTextMap = CollectTags(units);
    mPlaying = true;
    SetHeadCharSmoothIndex(0);
    return this;
}

TypewriterText* TypewriterText::OnComplete(Action action) {
    mActionPlayFinish = std::move(action);
    return this;
}

void TypewriterText::StopSmoothText() {
    if (!mPlaying) return;
    mPlaying = false;
    SetHeadCharSmoothIndex(m_FadeCharLength + static_cast<float>(mTextLength));
    if (mActionPlayFinish) {
        Action finish = mActionPlayFinish;  // the callback may start the next line
        finish();
    }
}

void TypewriterText::ShowFinish() {
    mPlaying = false;
    mTextLength = Eng::Utf16Length(GetText());
    SetHeadCharSmoothIndex(m_FadeCharLength + static_cast<float>(mTextLength));
}

void TypewriterText::SetHeadCharSmoothIndex(float head) {
    m_HeadCharSmoothIndex = head;
    SetVerticesDirty();
}

void TypewriterText::Update() {
    if (!mPlaying) return;
    const float end = m_FadeCharLength + static_cast<float>(mTextLength);
    if (m_HeadCharSmoothIndex >= end) {
        // Ended by itself: mPlaying is cleared first so a callback may start the next line.
        mPlaying = false;
        Action finish = mActionPlayFinish;
        Action done = mActionPlayDone;
        if (finish) finish();
        if (done) done();
        return;
    }
    // No duration: the whole line at once.
    float advance = mAllDuration > 0 ? Eng::Time::deltaTime() * mSpeed : end;
    if (!mRichTextMap.empty()) {
        // A tag is passed in one step.
        auto it = mRichTextMap.find(static_cast<int>(std::floor(m_HeadCharSmoothIndex)));
        if (it != mRichTextMap.end()) advance += static_cast<float>(it->second);
    }
    SetHeadCharSmoothIndex(std::min(m_HeadCharSmoothIndex + advance, end));
}

void TypewriterText::ModifyMesh(Eng::MeshData& mesh) {
    const float head = m_HeadCharSmoothIndex;
    if (std::fabs(head) < EPSILON) {
        mesh.Clear();
        return;
    }
    // Positions run two per character (left edge 2i, right edge 2i + 1); the visible part
    // ends at D and is fully opaque up to F, fading linearly in between.
    const float whole = std::floor(head);
    const float d = std::clamp(2 * whole + (head - whole), 0.0f, 2 * head + 1);
    const float f = std::clamp(d - 2 * m_FadeCharLength, 0.0f, d);
    if (d - f < EPSILON || mesh.VertexCount() < 4) return;
    const int quads = mesh.QuadCount();
    for (int i = 0; i < quads; ++i) {
        for (int corner = 0; corner < 4; ++corner) {
            const float p = static_cast<float>(2 * i + ((corner == 1 || corner == 2) ? 1 : 0));
            const float m = std::clamp((p - f) / (d - f), 0.0f, 1.0f);
            mesh.vertices[static_cast<size_t>(4 * i + corner)].color.a = 1 - m;
        }
    }
}

}  // namespace Qel
