// Text graphic over the text layout.
#include "engine/ui/Text.h"

#include "engine/gfx/text/GlyphAtlas.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/layout/LayoutRebuilder.h"

namespace Eng {

// Drops the cached quads, then asks for both a new mesh and a new layout pass, since the preferred
// size may have changed too. Without a node there is no layout to mark.
void Text::Changed() {
    mLaidOutValid = false;
    SetVerticesDirty();
    if (node()) LayoutRebuilder::MarkLayoutForRebuild(node());
}

void Text::SetText(std::string text) {
    // Writing the same string again costs nothing; the other setters do not compare and always
    // invalidate.
    if (text == mText) return;
    mText = std::move(text);
    Changed();
}

void Text::SetFont(std::shared_ptr<Font> font) {
    mSettings.font = std::move(font);
    Changed();
}

void Text::SetFontSize(float size) {
    mSettings.fontSize = size;
    Changed();
}

void Text::SetFontStyle(FontStyle style) {
    mSettings.fontStyle = style;
    Changed();
}

void Text::SetRichText(bool rich) {
    mSettings.richText = rich;
    Changed();
}

void Text::SetAlignment(TextAnchor anchor) {
    mSettings.alignment = anchor;
    Changed();
}

void Text::SetLineSpacing(float spacing) {
    mSettings.lineSpacing = spacing;
    Changed();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    mSettings.horizontalOverflow = mode;
    Changed();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    mSettings.verticalOverflow = mode;
    Changed();
}

void Text::PopulateMesh(MeshData& mesh) {
    const Rect rect = LocalRect();
    const float scale = UIRoot::Current() ? UIRoot::Current()->ScaleFactor() : 1.0f;
    const GlyphAtlas& atlas = GlyphAtlas::Shared();
    // The cached quads hold positions, colours and atlas coordinates, so a change in any of these
    // inputs forces a new layout. A grown or cleared atlas counts even when the text is the same,
    // because the stored coordinates may no longer match its glyphs.
    if (!mLaidOutValid || !(rect == mLaidOutRect) || !(color == mLaidOutColor) || scale != mLaidOutScale ||
        atlas.GrowCount() != mLaidOutAtlasGrows || atlas.ClearCount() != mLaidOutAtlasClears) {
        mLaidOut.Clear();
        TextSettings settings = mSettings;
        settings.color = color;
        mLayout = TextLayout::Layout(mText, settings, rect, mLaidOut);
        mLaidOutValid = true;
        mLaidOutRect = rect;
        mLaidOutColor = color;
        mLaidOutScale = scale;
        // Read after the layout: its own new glyphs may have grown the atlas.
        mLaidOutAtlasGrows = atlas.GrowCount();
        mLaidOutAtlasClears = atlas.ClearCount();
    }
    // Copied rather than moved, so the cache survives for the next rebuild.
    mesh.vertices = mLaidOut.vertices;
}

std::shared_ptr<Texture> Text::MainTexture() const {
    return TextLayout::AtlasTexture();
}

float Text::PreferredWidth() const {
    return TextLayout::PreferredWidth(mText, mSettings);
}

float Text::PreferredHeight() const {
    // Wrapped texts are measured at the width they have; overflowing ones unwrapped.
    const float width = mSettings.horizontalOverflow == HorizontalWrapMode::Wrap ? LocalRect().width : 0.0f;
    return TextLayout::PreferredHeight(mText, mSettings, width);
}

void Text::OnEnable() {
    Graphic::OnEnable();
    Changed();
}

// The cache needs no reset here, because PopulateMesh compares the rect. Changed would also mark
// the layout for rebuild, in answer to a resize that a layout may itself have caused.
void Text::OnRectTransformDimensionsChange() {
    SetVerticesDirty();
}

}  // namespace Eng
