// The widget type table for templates. Fields apply in file order, so a template
// writes a slider's range before its value; references (nodes, components) are
// resolved after the whole instance exists.
#include "engine/ui/UIComponents.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/gfx/AlphaMask.h"
#include "engine/gfx/RectClip.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFonts.h"
#include "engine/ui/UITextures.h"
#include "engine/ui/book/PageCurl.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/images/CircleMask.h"
#include "engine/ui/images/ClickEffect.h"
#include "engine/ui/images/CornerImage.h"
#include "engine/ui/images/Gradient.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/images/SpriteSheetAnimation.h"
#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/GridLayoutGroup.h"
#include "engine/ui/layout/HorizontalLayoutGroup.h"
#include "engine/ui/layout/LayoutElement.h"
#include "engine/ui/layout/VerticalLayoutGroup.h"
#include "engine/ui/scroll/RecyclingListView.h"
#include "engine/ui/scroll/ScrollRect.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "engine/ui/selectables/LongPress.h"
#include "engine/ui/selectables/Scrollbar.h"
#include "engine/ui/selectables/Slider.h"
#include "engine/ui/selectables/Toggle.h"
#include "engine/ui/selectables/ToggleGroup.h"

namespace Eng {

namespace {

// [x, y, width, height]; anything else is logged and ignored.
bool ToRect(const std::vector<float>& v, Rect& out, const char* what) {
    // The length is checked before any element is read, and a wrong one leaves `out` untouched, so
    // a caller that passes a live member keeps its former value.
    if (v.size() != 4) {
        Log::Warn(std::string("ui: ") + what + " needs [x, y, width, height]");
        return false;
    }
    out = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

// Shared by the image types and PageCurl. C is the concrete component, so the setter lambdas
// receive that type while the member pointers still name the Graphic base.
template <class C>
void GraphicFields(ComponentTypeBuilder<C>& b) {
    b.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
    // The builder's type depends on C, so the `template` keyword is needed for the compiler to
    // read the angle bracket as a template argument list. The same holds in the other helpers.
    b.template Setter<std::string>("texture", [](C& g, const std::string& name) {
        g.texture = UITextures::Load(name);
        // The texture is assigned as a plain member, which marks nothing by itself, so the redraw
        // is requested here.
        g.SetVerticesDirty();
    });
}

// Adds the Image fields on top of the Graphic ones, for Image itself and for types derived from
// it.
template <class C>
void ImageFields(ComponentTypeBuilder<C>& b) {
    GraphicFields(b);
    // The key is "imageType" although the member is called type. Templates depend on the key and
    // on the value names in these lists, so changing a string breaks existing templates, while
    // renaming the C++ member does not.
    b.Enum(
         "imageType", &Image::type,
         {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Filled", Image::Type::Filled}})
        .Enum("fillMethod", &Image::fillMethod,
              {{"Horizontal", FillMethod::Horizontal},
               {"Vertical", FillMethod::Vertical},
               {"Radial90", FillMethod::Radial90},
               {"Radial180", FillMethod::Radial180},
               {"Radial360", FillMethod::Radial360}})
        .Enum("fillOrigin", &Image::fillOrigin,
              {{"Left", FillOrigin::Left},
               {"Right", FillOrigin::Right},
               {"Bottom", FillOrigin::Bottom},
               {"Top", FillOrigin::Top},
               {"BottomLeft", FillOrigin::BottomLeft},
               {"TopLeft", FillOrigin::TopLeft},
               {"TopRight", FillOrigin::TopRight},
               {"BottomRight", FillOrigin::BottomRight}})
        .Field("fillAmount", &Image::SetFillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillCenter", &Image::fillCenter)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("pixelsPerUnit", &Image::pixelsPerUnit);
    b.template Setter<std::vector<float>>("uvRect", [](C& i, const std::vector<float>& v) {
        // ToRect writes straight into the component, and the redraw is requested only when it
        // accepted the value.
        if (ToRect(v, i.uvRect, "uvRect")) i.SetVerticesDirty();
    });
    // [left, bottom, right, top] in texture pixels; a single number sets all four.
    b.template Setter<std::vector<float>>("border", [](C& i, const std::vector<float>& v) {
        // A list of one, such as [8], gives 8 on all four sides. Any length other than 1 or 4 is
        // logged and keeps the former border; the redraw request below runs either way.
        if (v.size() == 1)
            i.border = Borders{v[0], v[0], v[0], v[0]};
        else if (v.size() == 4)
            i.border = Borders{v[0], v[1], v[2], v[3]};
        else
            Log::Warn("ui: border needs [left, bottom, right, top]");
        i.SetVerticesDirty();
    });
    // This is a command, not a stored value: true calls SetNativeSize at this point in the field
    // order, and false does nothing, so it cannot undo an earlier true.
    b.template Setter<bool>("nativeSize", [](C& i, const bool& on) {
        if (on) i.SetNativeSize();
    });
}

// Used by each widget here that derives from Selectable, so they all accept the same keys for
// interaction and tinting.
template <class C>
void SelectableFields(ComponentTypeBuilder<C>& b) {
    b.Field("interactable", &Selectable::interactable)
        .Enum("transition", &Selectable::transition,
              {{"None", Selectable::Transition::None}, {"ColorTint", Selectable::Transition::ColorTint}})
        .Field("targetGraphic", &Selectable::targetGraphic);
    // A member pointer cannot reach a field nested inside `colors`, so each of these values gets
    // its own small setter. They only store the value and start no transition; templates set
    // fields before OnEnable runs, and that is where the first look is applied.
    b.template Setter<Color>("normalColor", [](C& s, const Color& c) { s.colors.normalColor = c; });
    b.template Setter<Color>("highlightedColor", [](C& s, const Color& c) { s.colors.highlightedColor = c; });
    b.template Setter<Color>("pressedColor", [](C& s, const Color& c) { s.colors.pressedColor = c; });
    b.template Setter<Color>("disabledColor", [](C& s, const Color& c) { s.colors.disabledColor = c; });
    b.template Setter<float>("colorMultiplier", [](C& s, const float& v) { s.colors.colorMultiplier = v; });
    b.template Setter<float>("fadeDuration", [](C& s, const float& v) { s.colors.fadeDuration = v; });
}

// One name table serves both the text alignment and the child alignment of layout groups, so the
// two keys accept the same nine words.
const std::vector<std::pair<std::string, TextAnchor>>& AnchorNames() {
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid.
    static const std::vector<std::pair<std::string, TextAnchor>> names = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight},
    };
    return names;
}

// Holds what every layout group shares. The grid calls it directly, and the row and column groups
// reach it through RowFields.
template <class C>
void LayoutGroupFields(ComponentTypeBuilder<C>& b) {
    b.Enum("childAlignment", &LayoutGroup::childAlignment, AnchorNames());
    // [left, right, top, bottom]; a single number pads all sides.
    b.template Setter<std::vector<float>>("padding", [](C& g, const std::vector<float>& v) {
        // The order differs from an image border: [1, 2, 3, 4] here means right 2 and top 3, while
        // the same list as a border means bottom 2 and right 3. A single number fills all four
        // sides, and other lengths are logged and keep the former padding.
        if (v.size() == 1)
            g.padding = Padding{v[0], v[0], v[0], v[0]};
        else if (v.size() == 4)
            g.padding = Padding{v[0], v[1], v[2], v[3]};
        else
            Log::Warn("ui: padding needs [left, right, top, bottom]");
        // Padding is written as a plain member, so the group has to be told that its layout is out
        // of date.
        g.SetDirty();
    });
}

// Despite its name it serves the vertical group as well, because these members live in the base
// class the two groups share.
template <class C>
void RowFields(ComponentTypeBuilder<C>& b) {
    LayoutGroupFields(b);
    b.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}

}  // namespace

// Each block gives `b` its own scope, so the name can be reused for a builder of another type. A
// named builder is needed wherever a helper is called, since the helpers take a non-const
// reference that cannot bind to a temporary; types without a helper chain straight from Register.
void RegisterUIComponents() {
    {
        auto b = ComponentRegistry::Register<Image>("Image");
        ImageFields(b);
    }
    {
        // The helper is instantiated for CornerImage, so a template can use every Image key here
        // and add the four corners.
        auto b = ComponentRegistry::Register<CornerImage>("CornerImage");
        ImageFields(b);
        b.Field("topLeft", &CornerImage::topLeft)
            .Field("topRight", &CornerImage::topRight)
            .Field("bottomRight", &CornerImage::bottomRight)
            .Field("bottomLeft", &CornerImage::bottomLeft);
    }
    {
        auto b = ComponentRegistry::Register<RawImage>("RawImage");
        // RawImage takes only the Graphic fields, so keys such as "imageType" or "border" are not
        // registered for it.
        GraphicFields(b);
        b.Setter<std::vector<float>>("uvRect", [](RawImage& i, const std::vector<float>& v) {
            // Parsed into a local first, because this type is updated through SetUvRect; a
            // malformed list never reaches it.
            Rect r;
            if (ToRect(v, r, "uvRect")) i.SetUvRect(r);
        });
    }
    {
        auto b = ComponentRegistry::Register<Text>("Text");
        // The two keys are registered by hand instead of through GraphicFields, which would add
        // "texture". Text draws with the glyph atlas returned by MainTexture, so it has no use for
        // a texture of its own.
        b.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
        b.Setter<std::string>("font",
                              [](Text& t, const std::string& name) { t.SetFont(UIFonts::Load(name)); });
        // These go through the setters rather than the members, because each setter invalidates
        // the cached layout. The text is laid out only when the mesh is built, so the order of
        // these keys in a template does not matter.
        b.Field("text", &Text::SetText)
            .Field("fontSize", &Text::SetFontSize)
            .Enum("fontStyle", &Text::SetFontStyle,
                  {{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}})
            .Field("richText", &Text::SetRichText)
            .Enum("alignment", &Text::SetAlignment, AnchorNames())
            .Field("lineSpacing", &Text::SetLineSpacing)
            .Enum("horizontalOverflow", &Text::SetHorizontalOverflow,
                  {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}})
            .Enum("verticalOverflow", &Text::SetVerticalOverflow,
                  {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
    }
    {
        auto b = ComponentRegistry::Register<Button>("Button");
        SelectableFields(b);
    }
    {
        auto b = ComponentRegistry::Register<Toggle>("Toggle");
        SelectableFields(b);
        // The silent setter keeps listeners from firing while a template is being built. The group
        // is a reference and is resolved after the whole instance exists, so SetGroup runs after
        // isOn has been applied, wherever the template writes it.
        b.Field("isOn", &Toggle::SetIsOnWithoutNotify)
            .Field("graphic", &Toggle::graphic)
            .Field("group", &Toggle::SetGroup);
    }
    ComponentRegistry::Register<LongPress>("LongPress").Field("seconds", &LongPress::seconds);
    // The group lists no members here; each toggle names its group through its own "group" field.
    ComponentRegistry::Register<ToggleGroup>("ToggleGroup")
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    {
        auto b = ComponentRegistry::Register<Slider>("Slider");
        SelectableFields(b);
        // The order in the template matters because the value is clamped to the current range.
        // With the default range of 0 to 1, a value of 50 written before a maxValue of 100 becomes
        // 1, while written after it stays 50.
        b.Field("minValue", &Slider::SetMinValue)
            .Field("maxValue", &Slider::SetMaxValue)
            .Field("wholeNumbers", &Slider::SetWholeNumbers)
            .Field("value", &Slider::SetValueWithoutNotify)
            .Enum("direction", &Slider::SetDirection,
                  {{"LeftToRight", Slider::Direction::LeftToRight},
                   {"RightToLeft", Slider::Direction::RightToLeft},
                   {"BottomToTop", Slider::Direction::BottomToTop},
                   {"TopToBottom", Slider::Direction::TopToBottom}})
            .Field("fillRect", &Slider::fillRect)
            .Field("handleRect", &Slider::handleRect);
    }
    {
        auto b = ComponentRegistry::Register<Scrollbar>("Scrollbar");
        SelectableFields(b);
        // The value is set silently, so a scroll view listening to the bar is not moved by the
        // loading of fields. "size" is the handle's share of the track, not a length: 0.25 covers
        // a quarter of it.
        b.Field("value", &Scrollbar::SetValueWithoutNotify)
            .Field("size", &Scrollbar::SetSize)
            .Field("numberOfSteps", &Scrollbar::SetNumberOfSteps)
            .Enum("direction", &Scrollbar::SetDirection,
                  {{"LeftToRight", Scrollbar::Direction::LeftToRight},
                   {"RightToLeft", Scrollbar::Direction::RightToLeft},
                   {"BottomToTop", Scrollbar::Direction::BottomToTop},
                   {"TopToBottom", Scrollbar::Direction::TopToBottom}})
            .Field("handleRect", &Scrollbar::handleRect);
    }
    // The two scrollbars are handed over through methods, while content and viewport are stored
    // directly. The "horizontal" and "vertical" keys set separate members and do not choose a
    // scrollbar.
    ComponentRegistry::Register<ScrollRect>("ScrollRect")
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Enum("movementType", &ScrollRect::movementType,
              {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
               {"Elastic", ScrollRect::MovementType::Elastic},
               {"Clamped", ScrollRect::MovementType::Clamped}})
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Field("horizontalScrollbar", &ScrollRect::SetHorizontalScrollbar)
        .Field("verticalScrollbar", &ScrollRect::SetVerticalScrollbar);
    {
        auto b = ComponentRegistry::Register<InputField>("InputField");
        SelectableFields(b);
        // Standing last in this chain does not make "text" apply last; the template's own order
        // decides. Setting it silently keeps change listeners quiet during loading.
        b.Field("textComponent", &InputField::textComponent)
            .Field("placeholder", &InputField::placeholder)
            .Field("characterLimit", &InputField::characterLimit)
            .Enum("contentType", &InputField::contentType,
                  {{"Standard", InputField::ContentType::Standard},
                   {"IntegerNumber", InputField::ContentType::IntegerNumber},
                   {"DecimalNumber", InputField::ContentType::DecimalNumber},
                   {"Alphanumeric", InputField::ContentType::Alphanumeric},
                   {"Password", InputField::ContentType::Password}})
            .Enum("lineType", &InputField::lineType,
                  {{"SingleLine", InputField::LineType::SingleLine},
                   {"MultiLine", InputField::LineType::MultiLine}})
            .Field("asteriskChar", &InputField::asteriskChar)
            .Field("readOnly", &InputField::readOnly)
            .Field("caretBlinkRate", &InputField::caretBlinkRate)
            .Field("text", &InputField::SetTextWithoutNotify);
    }
    {
        auto b = ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
        RowFields(b);
    }
    {
        auto b = ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
        RowFields(b);
    }
    {
        auto b = ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup");
        // The grid skips RowFields because its members are its own: "spacing" is the same key as
        // in the row groups but writes GridLayoutGroup::spacing.
        LayoutGroupFields(b);
        b.Field("cellSize", &GridLayoutGroup::cellSize)
            .Field("spacing", &GridLayoutGroup::spacing)
            .Enum("startCorner", &GridLayoutGroup::startCorner,
                  {{"UpperLeft", GridLayoutGroup::Corner::UpperLeft},
                   {"UpperRight", GridLayoutGroup::Corner::UpperRight},
                   {"LowerLeft", GridLayoutGroup::Corner::LowerLeft},
                   {"LowerRight", GridLayoutGroup::Corner::LowerRight}})
            .Enum("startAxis", &GridLayoutGroup::startAxis,
                  {{"Horizontal", GridLayoutGroup::Axis::Horizontal},
                   {"Vertical", GridLayoutGroup::Axis::Vertical}})
            .Enum("constraint", &GridLayoutGroup::constraint,
                  {{"Flexible", GridLayoutGroup::Constraint::Flexible},
                   {"FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
                   {"FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}})
            .Field("constraintCount", &GridLayoutGroup::constraintCount)
            .Enum(
                "cellFit", &GridLayoutGroup::cellFit,
                {{"Fixed", GridLayoutGroup::CellFit::Fixed}, {"Stretch", GridLayoutGroup::CellFit::Stretch}})
            .Field("centerPartialLine", &GridLayoutGroup::centerPartialLine);
    }
    {
        // Named once because both axes accept the same words. Unlike the static anchor table it
        // ends with this block, so nothing may hold a reference to it afterwards.
        const std::vector<std::pair<std::string, ContentSizeFitter::FitMode>> fits = {
            {"Unconstrained", ContentSizeFitter::FitMode::Unconstrained},
            {"MinSize", ContentSizeFitter::FitMode::MinSize},
            {"PreferredSize", ContentSizeFitter::FitMode::PreferredSize}};
        ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter")
            .Enum("horizontalFit", &ContentSizeFitter::horizontalFit, fits)
            .Enum("verticalFit", &ContentSizeFitter::verticalFit, fits);
    }
    // These are plain member writes that do not call SetDirty, so they mark no rebuild themselves.
    // Code that changes them on a live element has to call SetDirty afterwards.
    ComponentRegistry::Register<LayoutElement>("LayoutElement")
        .Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("minWidth", &LayoutElement::minWidth)
        .Field("minHeight", &LayoutElement::minHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight)
        .Field("layoutPriority", &LayoutElement::layoutPriority);
    ComponentRegistry::Register<RecyclingListView>("RecyclingListView")
        .Field("vertical", &RecyclingListView::vertical)
        .Field("spacing", &RecyclingListView::spacing)
        .Field("paddingStart", &RecyclingListView::paddingStart)
        .Field("paddingEnd", &RecyclingListView::paddingEnd)
        .Field("itemSize", &RecyclingListView::itemSize)
        .Field("extraCells", &RecyclingListView::extraCells);
    ComponentRegistry::Register<Gradient>("Gradient")
        .Enum("direction", &Gradient::direction,
              {{"Vertical", Gradient::Direction::Vertical}, {"Horizontal", Gradient::Direction::Horizontal}})
        .Field("from", &Gradient::from)
        .Field("to", &Gradient::to);
    ComponentRegistry::Register<ClickEffect>("ClickEffect")
        .Field("punch", &ClickEffect::punch)
        .Field("duration", &ClickEffect::duration);
    // The frame count is stated separately and not derived here from the grid, so a sheet of 4
    // columns and 3 rows can declare 10 frames instead of 12.
    ComponentRegistry::Register<SpriteSheetAnimation>("SpriteSheetAnimation")
        .Field("columns", &SpriteSheetAnimation::columns)
        .Field("rows", &SpriteSheetAnimation::rows)
        .Field("frameCount", &SpriteSheetAnimation::frameCount)
        .Field("framesPerSecond", &SpriteSheetAnimation::framesPerSecond)
        .Field("loop", &SpriteSheetAnimation::loop)
        .Field("playOnEnable", &SpriteSheetAnimation::playOnEnable);
    ComponentRegistry::Register<RectClip>("RectClip").Field("padding", &RectClip::padding);
    // The mask is written as a texture name and loaded on assignment. The builder's type is
    // concrete here, so Setter needs no `template` keyword.
    ComponentRegistry::Register<AlphaMask>("AlphaMask")
        .Field("showMaskGraphic", &AlphaMask::showMaskGraphic)
        .Field("alpha", &AlphaMask::alpha)
        .Setter<std::string>("mask",
                             [](AlphaMask& m, const std::string& name) { m.mask = UITextures::Load(name); });
    // There is deliberately no "mask" key: Awake runs after the fields are set and picks the
    // built-in circle from `soft`, so a texture given by a template would be replaced. The
    // AlphaMask keys it does accept are listed again here.
    ComponentRegistry::Register<CircleMask>("CircleMask")
        .Field("showMaskGraphic", &AlphaMask::showMaskGraphic)
        .Field("alpha", &AlphaMask::alpha)
        .Field("soft", &CircleMask::SetSoft);
    {
        auto b = ComponentRegistry::Register<PageCurl>("PageCurl");
        GraphicFields(b);
        // The page rect has no key, so it has to come from PageCurl::Set, and that call also
        // overwrites the spine side and corner given here.
        b.Enum("part", &PageCurl::part, {{"Flat", PageCurl::Part::Flat}, {"Turned", PageCurl::Part::Turned}})
            .Field("spineOnLeft", &PageCurl::spineOnLeft)
            .Field("corner", &PageCurl::corner);
    }
    // "interactable" is the book's own member, as SelectableFields is not used here.
    // SetCurrentPaper runs where the template writes the key, so a currentPaper placed ahead of
    // the fronts and backs is applied before them.
    ComponentRegistry::Register<PageCurlBook>("PageCurlBook")
        .Field("fronts", &PageCurlBook::SetFronts)
        .Field("backs", &PageCurlBook::SetBacks)
        .Field("startFlippingPaper", &PageCurlBook::startFlippingPaper)
        .Field("endFlippingPaper", &PageCurlBook::endFlippingPaper)
        .Field("flipDuration", &PageCurlBook::flipDuration)
        .Field("interactable", &PageCurlBook::interactable)
        .Field("paperColor", &PageCurlBook::paperColor)
        .Setter<std::string>(
            "paperTexture",
            [](PageCurlBook& b, const std::string& name) { b.paperTexture = UITextures::Load(name); })
        .Field("currentPaper", &PageCurlBook::SetCurrentPaper);
}

}  // namespace Eng
