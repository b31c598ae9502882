// JShowinfo: a reading position as the server keeps it.
#pragma once

#include "src/data/Reflect.h"

namespace Qel {

struct JShowinfo {
    int conid = 0;            // item to resume at; <= 0 is the chapter start
    int chapterid = 0;        // chapter
    int vigor = 0;            // read by the flowchart
    bool ShowSplash = false;  // show the title card even when resuming mid-chapter

    bool IsEmpty() const { return conid <= 0; }
    bool IsNotEmpty() const { return conid > 0; }
    // The main-line chapter of chapterid: its rootchapterid when the chapter exists and has
    // one, else chapterid (a missing chapter is logged by the lookup).
    int RootChapterID() const;

    QEL_RECORD(JShowinfo, conid, chapterid, vigor, ShowSplash)
};

}  // namespace Qel
