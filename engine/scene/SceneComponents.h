// Registration of the scene layer's own template components. Every component
// library exposes one such function, Register<Lib>Components(), called once at
// start-up (and by the template check) before templates are loaded.
#pragma once

namespace Eng {

// Registers CanvasGroup.
void RegisterSceneComponents();

}  // namespace Eng
