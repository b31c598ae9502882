// InstallGames: registers the mini games' panels with the panel manager (the reading
// screen opens them by name).
#pragma once

namespace Qel {

void InstallGames();

}  // namespace Qel
