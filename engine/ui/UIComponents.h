// Registration of the UI widgets with the template loader: every widget by its
// type name with its template fields (see docs/TEMPLATES.md for the file format).
#pragma once

namespace Eng {

// Registers the widgets of engine/ui plus the graphics layer's clip and mask
// components (RectClip, AlphaMask). Call once at start-up, after
// RegisterSceneComponents() and before templates are loaded.
void RegisterUIComponents();

}  // namespace Eng
