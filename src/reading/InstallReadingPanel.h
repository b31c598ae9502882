// InstallReadingPanel: registers the reading panel with the panel manager and the walk's
// sub-panels (portraits, screen effects) with the template loader, so the reading
// template and the panel opened by name find them.
#pragma once

namespace Qel {

void InstallReadingPanel();

}  // namespace Qel
