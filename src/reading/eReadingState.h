// eReadingState: how reading goes on (by tap, by itself, skipping through), shared by
// every reading panel of the run and by the text box that times its typing by it.
#pragma once

namespace Qel {

enum class eReadingState : int { Normal = 0, Auto = 1, Fast = 2 };

struct ReadingState {
    // The state in force; the reading panel changes it (UIReadPanel::ChangeReadState).
    static inline eReadingState mReadState = eReadingState::Normal;
};

}  // namespace Qel
