// Eng::Font::Impl: the FreeType face and HarfBuzz font behind a Font. Only the
// text layout and the glyph atlas look inside.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <string>

#include "engine/gfx/text/Font.h"

namespace Eng {

struct Font::Impl {
    FT_Face face = nullptr;   // rasterising; its pixel size is set per glyph
    hb_font_t* hb = nullptr;  // shaping, scaled per call
    std::string bytes;        // font data for faces loaded from memory
    int setPixelSize = 0;     // size last given to FT_Set_Pixel_Sizes

    ~Impl();
    // Sets the FreeType face to `px` pixels per em if it is not already.
    void SetPixelSize(int px);
};

}  // namespace Eng
