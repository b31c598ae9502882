// ManagerID: the ids of the message managers. A message goes to the manager whose id is
// its event id / 3000 * 3000 (integer division), so each manager owns a block of 3000 ids.
#pragma once

namespace Qel {

struct ManagerID {
    static constexpr int SPAN = 3000;       // ids per manager block
    static constexpr int UI = 3000;         // panels: 3000-5999
    static constexpr int Net = 9000;        // the network manager: 9000-11999
    static constexpr int Download = 30000;  // the download manager: 30000-32999
    static constexpr int Res = 33000;       // the resource manager: 33000-35999

    // The manager an event id is routed to. Ids are non-negative in every table; a
    // negative id (a programming mistake) still maps to a block, never to UI.
    static constexpr int Of(int eventId) { return eventId / SPAN * SPAN; }
};

}  // namespace Qel
