// RegisterReadingComponents: makes the reading screen's scripts known to the template
// loader (PanelCont, TypewriterText, PanelReadOption, PanelChapterSplash,
// PanelReadSetting, PanelFeel) and fills the start-up hook of the typing delay.
#pragma once

namespace Qel {

void RegisterReadingComponents();

}  // namespace Qel
