// Shader registry and the built-in fragment bodies (UI, grey, blur, post effects).
#include "engine/gfx/Shader.h"

#include <atomic>
#include <map>
#include <mutex>

namespace Eng {

namespace {

// Gives out shader objects by name from one process-wide table, which is filled with the built-in
// fragment bodies the first time it is used. Each body defines Shade and relies on names such as
// _MainTex that the renderer's wrapper supplies. Find and Register share the table under its
// mutex. The counter here gives each Shader its id; being atomic, it stays unique when shaders are
// built on several threads, and 0 is not handed out at the start.
std::atomic<uint64_t> sNextId{1};

// The vertex colour multiplies the texel, so tint and canvas-group alpha reach the result through
// `color`.
const char* DEFAULT_BODY = R"(
vec4 Shade(vec2 uv, vec4 color) { return texture(_MainTex, uv) * color; }
)";

// Blends the image towards its luminance by _GrayFactor (0 = unchanged, 1 = grey).
const char* GRAY_BODY = R"(
uniform float _GrayFactor;
vec4 Shade(vec2 uv, vec4 color) {
    vec4 c = texture(_MainTex, uv) * color;
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(g), _GrayFactor);
    return c;
}
)";

// Separable 9-tap Gaussian; pass 0 is horizontal, pass 1 vertical. The taps are
// spread by _BlurSize texels, so the kernel widens with every iteration.
const char* BLUR_BODY = R"(
uniform float _BlurSize;
uniform float _Pass;
vec4 Shade(vec2 uv, vec4 color) {
    vec2 dir = _Pass < 0.5 ? vec2(_MainTex_TexelSize.x, 0.0) : vec2(0.0, _MainTex_TexelSize.y);
    dir *= _BlurSize;
    vec4 sum = texture(_MainTex, uv) * 0.2270270;
    sum += texture(_MainTex, uv + dir * 1.0) * 0.1945946;
    sum += texture(_MainTex, uv - dir * 1.0) * 0.1945946;
    sum += texture(_MainTex, uv + dir * 2.0) * 0.1216216;
    sum += texture(_MainTex, uv - dir * 2.0) * 0.1216216;
    sum += texture(_MainTex, uv + dir * 3.0) * 0.0540540;
    sum += texture(_MainTex, uv - dir * 3.0) * 0.0540540;
    sum += texture(_MainTex, uv + dir * 4.0) * 0.0162162;
    sum += texture(_MainTex, uv - dir * 4.0) * 0.0162162;
    return sum;
}
)";

// Unlike GRAY_BODY this ignores the vertex colour, writes alpha 1 and clamps its factor. The
// weights add up to 1, so white stays white. Pure red has g = 0.299, and _Fade 0.5 turns it into
// about (0.65, 0.15, 0.15).
const char* GRAYSCALE_BODY = R"(
uniform float _Fade;
vec4 Shade(vec2 uv, vec4 color) {
    vec4 c = texture(_MainTex, uv);
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    return vec4(mix(c.rgb, vec3(g), clamp(_Fade, 0.0, 1.0)), 1.0);
}
)";

// Two slow waves bend the picture and a faint second image trails behind it.
const char* DRUNK_BODY = R"(
uniform float _Amplitude;
uniform float _Speed;
vec4 Shade(vec2 uv, vec4 color) {
    float t = _Time * _Speed * 6.2831853;
    vec2 o = vec2(sin(uv.y * 6.0 + t), cos(uv.x * 5.0 + t * 0.8)) * _Amplitude;
    vec4 a = texture(_MainTex, uv + o);
    vec4 b = texture(_MainTex, uv - o * 2.0);
    return vec4(mix(a.rgb, b.rgb, 0.35), 1.0);
}
)";

// Rounds each channel to the nearest of _Levels evenly spaced values. With _Levels 4, n is 3 and
// 0.4 becomes floor(1.7) / 3 = 0.333. The lower bound of 2 keeps n at 1 or more, so the division
// is always defined.
const char* POSTERIZE_BODY = R"(
uniform float _Levels;
vec4 Shade(vec2 uv, vec4 color) {
    vec4 c = texture(_MainTex, uv);
    float n = max(_Levels, 2.0) - 1.0;
    return vec4(floor(c.rgb * n + 0.5) / n, 1.0);
}
)";

// Splits the colour into brightness y and two colour differences, shifts the three, and converts
// back. The factors of the two directions are near inverses (0.713 * 1.403 is about 1), so a zero
// shift leaves the picture practically unchanged. A shift of 0.1 in x alone adds 0.1 to every
// channel before the final clamp.
const char* COLOR_YUV_BODY = R"(
uniform vec3 _YuvShift;
vec4 Shade(vec2 uv, vec4 color) {
    vec3 c = texture(_MainTex, uv).rgb;
    float y = dot(c, vec3(0.299, 0.587, 0.114));
    float u = (c.b - y) * 0.565;
    float v = (c.r - y) * 0.713;
    y += _YuvShift.x; u += _YuvShift.y; v += _YuvShift.z;
    vec3 rgb = vec3(y + 1.403 * v, y - 0.344 * u - 0.714 * v, y + 1.770 * u);
    return vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)";

// Drops on a grid of cells run down the lens; each drop bends what is behind it.
const char* RAIN_BODY = R"(
uniform float _Speed;
float RainHash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
vec4 Shade(vec2 uv, vec4 color) {
    vec2 aspect = vec2(_MainTex_TexelSize.z / max(_MainTex_TexelSize.w, 1.0), 1.0);
    vec2 offset = vec2(0.0);
    for (int layer = 0; layer < 2; ++layer) {
        float scale = layer == 0 ? 7.0 : 13.0;
        vec2 p = uv * aspect * scale;
        float column = floor(p.x);
        p.y += _Time * _Speed * scale * (1.0 + RainHash(vec2(column, float(layer))));
        vec2 cell = floor(p);
        vec2 f = fract(p) - 0.5;
        float h = RainHash(cell + float(layer) * 17.0);
        if (h > 0.55) {
            vec2 center = vec2((h - 0.55) * 1.6 - 0.35, 0.0);
            vec2 d = (f - center) * vec2(1.0, 0.7);
            float drop = smoothstep(0.22, 0.12, length(d));
            offset += d * drop * 0.06;
        }
    }
    vec4 c = texture(_MainTex, uv + offset);
    return vec4(c.rgb, 1.0);
}
)";

struct Registry {
    std::mutex mutex;
    // std::less<> lets Find look up a string_view without building a std::string first.
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
    // Runs while the function-local static in Shaders() is being initialised, which C++ does once
    // and on one thread, so the mutex is not needed here.
    Registry() {
        auto add = [this](const char* name, const char* body) {
            shaders[name] = std::make_shared<Shader>(name, body);
        };
        add("UI/Default", DEFAULT_BODY);
        add("UI/DefaultGray", GRAY_BODY);
        add("Hidden/Blur", BLUR_BODY);
        add("Hidden/GrayScale", GRAYSCALE_BODY);
        add("Hidden/Drunk", DRUNK_BODY);
        add("Hidden/Posterize", POSTERIZE_BODY);
        add("Hidden/ColorYuv", COLOR_YUV_BODY);
        add("Hidden/Rain", RAIN_BODY);
    }
};

Registry& Shaders() {
    static Registry registry;
    return registry;
}

}  // namespace

Shader::Shader(std::string name, std::string fragmentBody)
    : mName(std::move(name)), mBody(std::move(fragmentBody)), mId(sNextId++) {}

// Returns a shared pointer, so a caller keeps its shader even if Register later replaces the
// entry. Only the lookup needs the lock, because a Shader has no setters.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& reg = Shaders();
    std::lock_guard lock(reg.mutex);
    auto it = reg.shaders.find(name);
    return it == reg.shaders.end() ? nullptr : it->second;
}

// A replacement is a new object with a new id, so programs keyed by the old id are not reused for
// it.
std::shared_ptr<Shader> Shader::Register(std::string name, std::string fragmentBody) {
    auto shader = std::make_shared<Shader>(name, std::move(fragmentBody));
    auto& reg = Shaders();
    std::lock_guard lock(reg.mutex);
    // `name` may be moved only here, after the Shader has taken its own copy.
    reg.shaders[std::move(name)] = shader;
    return shader;
}

}  // namespace Eng
