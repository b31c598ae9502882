// Eng::Text: a text graphic laid out by the text layout (one quad per UTF-16 unit,
// rich-text tags, alignment, wrapping, line spacing, overflow). It reports its
// preferred size to layout groups and content-size fitters.
#pragma once

#include <memory>
#include <string>

#include "engine/gfx/Graphic.h"
#include "engine/gfx/text/TextLayout.h"
#include "engine/scene/layout/LayoutInterfaces.h"

namespace Eng {

class Font;

class Text : public Graphic, public ILayoutElement {
public:
    const std::string& GetText() const { return mText; }
    // UTF-8; lengths and indices elsewhere count its UTF-16 units.
    void SetText(std::string text);

    const TextSettings& Settings() const { return mSettings; }
    void SetFont(std::shared_ptr<Font> font);
    void SetFontSize(float size);
    void SetFontStyle(FontStyle style);
    void SetRichText(bool rich);
    void SetAlignment(TextAnchor anchor);
    void SetLineSpacing(float spacing);
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    void SetVerticalOverflow(VerticalWrapMode mode);
    float FontSize() const { return mSettings.fontSize; }

    // The layout of the last mesh build (lines and caret positions).
    const TextLayoutResult& LastLayout() const { return mLayout; }

    void PopulateMesh(MeshData& mesh) override;
    std::shared_ptr<Texture> MainTexture() const override;

    float PreferredWidth() const override;
    float PreferredHeight() const override;

protected:
    void OnEnable() override;
    void OnRectTransformDimensionsChange() override;
    // Text, settings or size changed: redraw and re-run layouts that measure it.
    void Changed();

private:
    std::string mText;         // UTF-8 source, tags included
    TextSettings mSettings;    // font, size, alignment, wrapping ...
    TextLayoutResult mLayout;  // from the last layout

    // The quads of the last layout, before any mesh modifier, and what they were laid out
    // for: a rebuild that changes none of it (a typewriter's alphas every frame) copies
    // them instead of shaping and placing the text again.
    MeshData mLaidOut;
    bool mLaidOutValid = false;  // false after a change of text or settings
    Rect mLaidOutRect;
    Color mLaidOutColor;
    float mLaidOutScale = 0;                                // the UI root's scale factor
    int mLaidOutAtlasGrows = -1, mLaidOutAtlasClears = -1;  // the glyph atlas's texture coordinates
};

}  // namespace Eng
