// ReadApi: the command numbers the reading panel sends (the server's command table).
#pragma once

namespace Qel {

struct ReadApi {
    static constexpr int NextChapter = 2115;       // the chapter after the one just finished
    static constexpr int CMD_ASYNC_STORE = 2130;   // save the reading position
    static constexpr int CommitOption = 2205;      // a chosen option (sent by the option panel)
    static constexpr int CMD_BRANCH_CHECK = 2230;  // does the story divert at a branch point
    static constexpr int CMD_ROLE_CHECK = 2230;    // a role rename or its reversal (same id, other fields)
    static constexpr int CMD_UNLOCK_ROLE = 2240;   // roles that came on stage
};

}  // namespace Qel
