// Eng::Shader: a named fragment program for UI and effect drawing. The source is
// the body of one GLSL function; the renderer wraps it with the header line of the
// GL flavour in use (ES 3.0 or desktop 3.3 core) and the shared clip and mask code.
//
// The body defines `vec4 Shade(vec2 uv, vec4 color)` and may read the main texture
// `_MainTex` and any uniform it declares (`uniform float _GrayFactor;`).
// Built-in shaders: "UI/Default", "UI/DefaultGray", "Hidden/Blur" and the
// post-effect shaders "Hidden/GrayScale", "Hidden/Drunk", "Hidden/Posterize",
// "Hidden/ColorYuv", "Hidden/Rain".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Eng {

class Shader {
public:
    Shader(std::string name, std::string fragmentBody);

    // The built-in or registered shader of that name; null when there is none.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Adds (or replaces) a shader that Find returns from now on.
    static std::shared_ptr<Shader> Register(std::string name, std::string fragmentBody);

    const std::string& Name() const { return mName; }
    const std::string& FragmentBody() const { return mBody; }
    // Unique per shader object; the renderer keys its compiled programs by it.
    uint64_t Id() const { return mId; }

private:
    std::string mName;  // "UI/DefaultGray"
    std::string mBody;  // GLSL defining Shade(uv, color)
    uint64_t mId;       // process-unique
};

}  // namespace Eng
