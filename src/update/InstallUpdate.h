// InstallUpdate: the content update's start-up: the splash and update screens and the
// download manager's creation on the first message of its block.
#pragma once

namespace Qel {

void InstallUpdate();

}  // namespace Qel
