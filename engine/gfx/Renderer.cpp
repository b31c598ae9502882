// The renderer's setup, texture uploads and UI pass: the tree walk that turns
// graphics into batched quads, and the frame (scene, blur requests, post effects).
//
// Sections: shader sources | setup | textures and targets | UI walk | batches | frame | read-back.
#include "engine/gfx/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/gfx/3d/Viewport3D.h"
#include "engine/gfx/AlphaMask.h"
#include "engine/gfx/GpuGarbage.h"
#include "engine/gfx/Graphic.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RectClip.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/RendererImpl.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/gfx/effects/ScreenBlur.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"

namespace Eng {

namespace {

// Draws a node tree with OpenGL: it walks the tree, bakes the meshes into one world-space vertex
// array, groups neighbouring quads into batches and issues one draw call per batch. Init must
// succeed first, on a current GL context; until then the drawing calls return early. DrawFrame
// draws straight to its target or goes through a temporary scene for blur and post effects;
// DrawToTexture skips both. Batch lists, view transform and target size are shared in Impl, so one
// DrawUI pass has to end before another starts. Textures reach the GPU lazily, when Upload binds
// them.
Renderer* sCurrent = nullptr;

// ---- shader sources ------------------------------------------------------------------

const char* UI_VERTEX = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec4 uView;    // world to clip: scale xy, offset zw
uniform float uFlipV;  // 1 for images uploaded top row first
out vec2 vUv;
out vec4 vColor;
out vec2 vWorld;
void main() {
    vWorld = aPos;
    vUv = vec2(aUv.x, uFlipV > 0.5 ? 1.0 - aUv.y : aUv.y);
    vColor = aColor;
    gl_Position = vec4(aPos * uView.xy + uView.zw, 0.0, 1.0);
}
)";

// Placed before each UI shader's own body, so the body can use these names but must not declare
// them again. The body has to define Shade(vec2, vec4), which UI_FRAGMENT_MAIN calls.
const char* UI_FRAGMENT_HEAD = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vWorld;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;  // 1/width, 1/height, width, height
uniform float _Time;              // effect time, seconds
uniform vec4 uClip;               // world clip rect: xmin, ymin, xmax, ymax
uniform float uUseMask;
uniform sampler2D uMask;
uniform vec4 uMaskRect;           // world rect of the mask: x, y, width, height
uniform float uMaskFlipV;
uniform float uMaskAlpha;         // the mask's own alpha, multiplies its coverage
out vec4 fragColor;
)";

// The clip is tested per pixel in world units, so batches need no scissor. Outside the mask
// rectangle `inside` is 0 whatever the wrap mode makes the texture return: m.x = 1.2 gives
// step(1.2, 1.0) = 0.
const char* UI_FRAGMENT_MAIN = R"(
void main() {
    if (vWorld.x < uClip.x || vWorld.y < uClip.y || vWorld.x > uClip.z || vWorld.y > uClip.w) discard;
    vec4 c = Shade(vUv, vColor);
    if (uUseMask > 0.5) {
        vec2 m = (vWorld - uMaskRect.xy) / uMaskRect.zw;
        float inside = step(0.0, m.x) * step(0.0, m.y) * step(m.x, 1.0) * step(m.y, 1.0);
        if (uMaskFlipV > 0.5) m.y = 1.0 - m.y;
        c.a *= texture(uMask, m).a * inside * uMaskAlpha;
    }
    fragColor = c;
}
)";

const char* VERTEX_3D = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
uniform mat4 uMvp;
uniform float uFlipV;
out vec2 vUv;
void main() {
    vUv = vec2(aUv.x, uFlipV > 0.5 ? 1.0 - aUv.y : aUv.y);
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// An alpha of 1/255 (about 0.0039) or less is discarded, so an almost invisible texel writes
// neither colour nor depth.
const char* FRAGMENT_3D = R"(
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUv) * uColor;
    if (c.a < 0.004) discard;
    fragColor = c;
}
)";

// The caller has to delete the returned shader object. On failure it is deleted here, and the
// driver's log, cut to the buffer size, becomes the error.
Result<GLuint> CompileStage(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        return Fail(std::string("shader compile failed: ") + log);
    }
    return s;
}

// CPU time of the calling thread, milliseconds.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Clamps first, because converting an out-of-range float to uint8_t is undefined, then rounds to
// nearest: 0.5 gives 127.5 + 0.5, so 128.
uint8_t ToByte(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Local mesh vertices to world GPU vertices with `alpha` multiplied in; the world
// bounds of what was written come back in x0..y1.
void WriteVertices(const Affine2D& m, const UIVertex* in, size_t count, float alpha, GpuVertex* out,
                   float& x0, float& y0, float& x1, float& y1) {
    x0 = y0 = 1e30f, x1 = y1 = -1e30f;
    for (size_t i = 0; i < count; ++i, ++out) {
        const UIVertex& v = in[i];
        // The matrix is stored by columns: (a, b) is the image of the x axis, (c, d) that of the y
        // axis, (tx, ty) that of the origin.
        out->x = m.a * v.pos.x + m.c * v.pos.y + m.tx;
        out->y = m.b * v.pos.x + m.d * v.pos.y + m.ty;
        x0 = std::min(x0, out->x), x1 = std::max(x1, out->x);
        y0 = std::min(y0, out->y), y1 = std::max(y1, out->y);
        out->u = v.uv.x;
        out->v = v.uv.y;
        out->rgba[0] = ToByte(v.color.r);
        out->rgba[1] = ToByte(v.color.g);
        out->rgba[2] = ToByte(v.color.b);
        // Group alpha is baked into the vertex, so graphics under differently faded groups can
        // still share a batch. A vertex alpha of 0.5 under a group alpha of 0.5 gives 0.25, stored
        // as 64.
        out->rgba[3] = ToByte(v.color.a * alpha);
    }
}

}  // namespace

// Caches the location by name, including the -1 of a name the program lacks, so GL is asked once
// per name. It serves material properties; the built-in uniforms have their own fields, filled in
// ProgramFor.
GLint GlProgram::Uniform(const std::string& name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    const GLint loc = glGetUniformLocation(id, name.c_str());
    uniforms.emplace(name, loc);
    return loc;
}

// ---- setup -----------------------------------------------------------------------------

Renderer::Renderer() : mImpl(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    // Another renderer may have become current through its own Init; it then stays current.
    if (sCurrent == this) sCurrent = nullptr;
    // GL objects die with the context; the renderer is destroyed just before it.
}

Renderer* Renderer::Current() {
    return sCurrent;
}
bool Renderer::IsReady() const {
    return mImpl->ready;
}
GlFlavor Renderer::Flavor() const {
    return mImpl->flavor;
}
const RenderStats& Renderer::Stats() const {
    return mImpl->stats;
}
void Renderer::SetEffectTime(float seconds) {
    mImpl->effectTime = seconds;
}

// Builds a UI program around fragmentBody, or the fixed 3D program, which ignores the body. The
// header comes first in both stages because #version must precede all other code. Each failure
// path deletes what was created so far, so the caller owns a GL object only on success.
Result<GLuint> Renderer::Impl::Compile(const std::string& fragmentBody, bool threeD) {
    const std::string header =
        flavor == GlFlavor::ES3 ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    auto vs = CompileStage(GL_VERTEX_SHADER, header + (threeD ? VERTEX_3D : UI_VERTEX));
    if (!vs.ok()) return Fail(vs.error());
    const std::string fragment =
        threeD ? header + FRAGMENT_3D : header + UI_FRAGMENT_HEAD + fragmentBody + UI_FRAGMENT_MAIN;
    auto fs = CompileStage(GL_FRAGMENT_SHADER, fragment);
    if (!fs.ok()) {
        glDeleteShader(vs.value());
        return Fail(fs.error());
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs.value());
    glAttachShader(p, fs.value());
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program.
    glDeleteShader(vs.value());
    glDeleteShader(fs.value());
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        return Fail(std::string("shader link failed: ") + log);
    }
    return p;
}

// Compiles a shader the first time it is asked for and keeps the result under its Id, with id 0
// for a failed compile. On null, FlushBatches draws with the default UI shader instead.
GlProgram* Renderer::Impl::ProgramFor(const Shader& shader) {
    auto it = programs.find(shader.Id());
    if (it != programs.end()) return it->second.id ? &it->second : nullptr;
    GlProgram prog;
    auto compiled = Compile(shader.FragmentBody(), false);
    if (!compiled.ok()) {
        Log::Error("[gfx] shader " + shader.Name() + ": " + compiled.error());
        programs.emplace(shader.Id(), prog);  // remembered as broken: not retried every frame
        return nullptr;
    }
    prog.id = compiled.value();
    // A location is -1 when the shader does not use the uniform, and GL ignores glUniform calls on
    // -1, so FlushBatches can set them all without checks.
    prog.view = glGetUniformLocation(prog.id, "uView");
    prog.flipV = glGetUniformLocation(prog.id, "uFlipV");
    prog.mainTex = glGetUniformLocation(prog.id, "_MainTex");
    prog.clip = glGetUniformLocation(prog.id, "uClip");
    prog.useMask = glGetUniformLocation(prog.id, "uUseMask");
    prog.mask = glGetUniformLocation(prog.id, "uMask");
    prog.maskRect = glGetUniformLocation(prog.id, "uMaskRect");
    prog.maskFlipV = glGetUniformLocation(prog.id, "uMaskFlipV");
    prog.maskAlpha = glGetUniformLocation(prog.id, "uMaskAlpha");
    prog.texelSize = glGetUniformLocation(prog.id, "_MainTex_TexelSize");
    prog.time = glGetUniformLocation(prog.id, "_Time");
    return &programs.emplace(shader.Id(), std::move(prog)).first->second;
}

// On failure this returns before ready and sCurrent are set at the end, so later draw calls on
// this renderer do nothing.
Status Renderer::Init() {
    Impl& m = *mImpl;
    const int version = epoxy_gl_version();
    m.flavor = epoxy_is_desktop_gl() ? GlFlavor::Desktop33 : GlFlavor::ES3;
    // epoxy reports the version as major * 10 + minor: 3.0 is 30 and 3.3 is 33.
    if ((m.flavor == GlFlavor::ES3 && version < 30) || (m.flavor == GlFlavor::Desktop33 && version < 33))
        return Fail("OpenGL ES 3.0 or OpenGL 3.3 needed, context has version " + std::to_string(version));

    m.defaultMaterial = Material::Create("UI/Default");
    m.blurMaterial = Material::Create("Hidden/Blur");
    const char* effects[5] = {"Hidden/GrayScale", "Hidden/Drunk", "Hidden/Posterize", "Hidden/ColorYuv",
                              "Hidden/Rain"};
    for (int i = 0; i < 5; ++i) m.effectMaterials[i] = Material::Create(effects[i]);
    // Compiled now, not at first use, because it replaces every shader that fails and FlushBatches
    // uses it without a null check.
    if (!m.ProgramFor(*m.defaultMaterial->GetShader())) return Fail("the default UI shader does not compile");
    auto p3d = m.Compile("", true);
    if (!p3d.ok()) return Fail(p3d.error());
    m.program3d = p3d.value();
    m.p3dMvp = glGetUniformLocation(m.program3d, "uMvp");
    m.p3dTex = glGetUniformLocation(m.program3d, "uTex");
    m.p3dColor = glGetUniformLocation(m.program3d, "uColor");
    m.p3dFlipV = glGetUniformLocation(m.program3d, "uFlipV");

    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    // The VAO records the attribute layout set below, so FlushBatches binds it instead of
    // describing the vertices again.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glEnableVertexAttribArray(0);
    // Offsets 0, 8 and 16 are the position, uv and colour inside GpuVertex. A change to that
    // struct has to be repeated in these calls.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<void*>(16));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    m.EnsureIndices(4096);
    glBindVertexArray(0);

    glGenVertexArrays(1, &m.vao3d);
    glGenBuffers(1, &m.vbo3d);
    glGenBuffers(1, &m.ibo3d);

    // GL expects rows aligned to 4 bytes by default. R8 images are packed tight, so a row of 5
    // pixels would be read as 8 bytes and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Textures store this id beside their GL names, so Upload can tell names that belong to
    // another context.
    m.contextId = GpuGarbage::NewContextId();
    m.ready = true;
    sCurrent = this;
    return {};
}

// Makes the index buffer cover at least `quads` quads, growing by doubling and never shrinking:
// from 4096, a request for 5000 gives 8192. The indices depend only on the quad number, so they
// are written once per size and serve all batches.
void Renderer::Impl::EnsureIndices(int quads) {
    if (quads <= iboQuads) return;
    int n = std::max(iboQuads * 2, 4096);
    while (n < quads) n *= 2;
    std::vector<uint32_t> idx(static_cast<size_t>(n) * 6);
    for (int q = 0; q < n; ++q) {
        // Quad 1 owns vertices 4 to 7 and gets the indices 4, 5, 6, 6, 7, 4. This holds only if a
        // mesh lists the four corners of a quad in order around its edge.
        const uint32_t b = static_cast<uint32_t>(q) * 4;
        uint32_t* o = &idx[static_cast<size_t>(q) * 6];
        o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b + 2, o[4] = b + 3, o[5] = b;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                 GL_STATIC_DRAW);
    iboQuads = n;
}

// Deletes the GL names queued for this context. It runs at the start of a draw, before the pass
// binds anything, because deleting a bound texture also unbinds it.
void Renderer::Impl::CollectGarbage() {
    std::vector<uint32_t> textures, framebuffers;
    GpuGarbage::Take(contextId, textures, framebuffers);
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    if (!framebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
}

// ---- textures and targets ----------------------------------------------------------------

void Renderer::Impl::Upload(Texture& t) {
    // Brings the GPU copy in line with the texture and leaves it bound on the active unit, so
    // callers select the unit first and need no bind of their own. When nothing has changed, only
    // the bind is left.
    Texture::GpuState& gpu = t.Gpu();
    if (gpu.context != contextId) {
        // Made in another (earlier) context: its names mean nothing here.
        gpu = Texture::GpuState{};
        gpu.context = contextId;
    }
    // A new name has no storage, so an ordinary texture is then uploaded in full even if its CPU
    // side is not marked dirty.
    const bool fresh = gpu.id == 0;
    if (fresh) glGenTextures(1, &gpu.id);
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    const bool r8 = t.Format() == TextureFormat::R8;
    const GLenum internal = r8 ? GL_R8 : GL_RGBA8;
    const GLenum format = r8 ? GL_RED : GL_RGBA;
    // Render targets have no CPU pixels and get storage only. It is made again when the size
    // changes, which loses what was drawn.
    if (t.IsRenderTarget()) {
        if (gpu.width != t.Width() || gpu.height != t.Height()) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(t.Width(), 1), std::max(t.Height(), 1), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gpu.width = t.Width(), gpu.height = t.Height();
            // Fresh storage holds undefined texels: a target shown before anything
            // was drawn into it must show nothing.
            GLint previous = 0;
            // Upload can run in the middle of a pass, when a batch samples a target without
            // storage, so the framebuffer in use has to be restored afterwards.
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            if (gpu.framebuffer == 0) glGenFramebuffers(1, &gpu.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.id, 0);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        }
    } else if (fresh || t.DirtyAll() || gpu.width != t.Width() || gpu.height != t.Height()) {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, t.Width(), t.Height(), 0, format, GL_UNSIGNED_BYTE,
                     t.Pixels());
        gpu.width = t.Width(), gpu.height = t.Height();
        ++stats.textureUploads;
        stats.uploadedBytes += static_cast<long>(t.Width()) * t.Height() * t.BytesPerPixel();
        t.MarkUploaded();
    } else if (t.NeedsUpload()) {
        int x, y, w, h;
        t.DirtyRect(x, y, w, h);
        // Pixels() points at the whole image, so these values tell GL where the dirty rectangle
        // starts: with width 256, x = 2 and y = 3 it is pixel 3 * 256 + 2 = 770.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t.Width());
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, y);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, format, GL_UNSIGNED_BYTE, t.Pixels());
        // This is global state: left set, it would misplace the rows of the next upload, whichever
        // texture that is.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        ++stats.textureUploads;
        stats.uploadedBytes += static_cast<long>(w) * h * t.BytesPerPixel();
        t.MarkUploaded();
    }
    // A fresh texture must get these, because GL's default minifying filter expects mipmaps and
    // without them the texture counts as incomplete.
    if (fresh || gpu.filter != t.filter || gpu.wrap != t.wrap) {
        const GLint f = t.filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
        const GLint w = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
        if (fresh && r8) {
            // Coverage is alpha: sample as white with the red channel as alpha.
            const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
        }
        gpu.filter = t.filter, gpu.wrap = t.wrap;
    }
}

// Directs drawing to target, or to the window when it is null, and records the size for
// WorldToTarget. Upload comes first because it creates or resizes the target's storage. Public
// calls that draw into a texture finish with a null target, so the window is bound again.
void Renderer::Impl::BindTarget(RenderTexture* target, int width, int height) {
    if (!target) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        Upload(*target);
        uint32_t& fbo = target->Gpu().framebuffer;
        if (fbo == 0) {
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->Gpu().id, 0);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        }
    }
    targetWidth = width, targetHeight = height;
    glViewport(0, 0, width, height);
}

// ---- UI walk --------------------------------------------------------------------------------

void Renderer::Impl::Walk(Node* node, float parentAlpha, const ClipState& parentClip,
                          const MaskState& parentMask) {
    // Depth first: a node draws its own graphics, then its children in order, so later siblings
    // land on top. Alpha, clip and mask are local copies handed down, so one branch cannot affect
    // the next.
    if (!node->ActiveInHierarchy()) return;
    float alpha = parentAlpha;
    ClipState clip = parentClip;
    MaskState childMask = parentMask;
    bool drawOwn = true;
    Viewport3D* viewport = nullptr;
    const int count = node->ComponentCount();
    // The components are read before anything is drawn, so a clip or group also applies to
    // graphics that come earlier on the same node.
    for (int i = 0; i < count; ++i) {
        Component* c = node->ComponentAt(i);
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
            // Nested groups multiply, 0.5 inside 0.5 giving 0.25, unless the group ignores its
            // parents and starts from its own value.
            alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
        } else if (auto* rc = dynamic_cast<RectClip*>(c)) {
            const Rect r = node->Transform().WorldRect();
            // Intersects with the clip from above. Two clips that do not overlap leave xMin above
            // xMax, and the shader's test then discards every pixel.
            clip.xMin = std::max(clip.xMin, r.xMin() - rc->padding);
            clip.yMin = std::max(clip.yMin, r.yMin() - rc->padding);
            clip.xMax = std::min(clip.xMax, r.xMax() + rc->padding);
            clip.yMax = std::min(clip.yMax, r.yMax() + rc->padding);
        } else if (auto* am = dynamic_cast<AlphaMask*>(c)) {
            // hold keeps the picture alive in each batch that copies this state; texture is the
            // raw pointer that FlushBatches reads.
            childMask.hold = am->EffectiveMask();
            childMask.alpha = std::clamp(am->alpha, 0.0f, 1.0f);
            // A mask without a picture still fades what it covers when its alpha is below 1.
            if (!childMask.hold && childMask.alpha < 1.0f) childMask.hold = Texture::White();
            childMask.texture = childMask.hold.get();
            childMask.rect = node->Transform().WorldRect();
            drawOwn = am->showMaskGraphic;
        } else if (auto* vp = dynamic_cast<Viewport3D*>(c)) {
            viewport = vp;
        }
    }
    if (alpha <= 0.0f) return;
    // What has been gathered so far is drawn first, so the scene lands on top of the UI that
    // precedes it. alpha3d carries the group alpha, as Draw3D takes only the viewport.
    if (viewport) {
        // The 3D scene replaces the UI drawing of this subtree.
        FlushBatches();
        alpha3d = alpha;
        Draw3D(*viewport);
        return;
    }
    // The node's own graphics get parentMask: a mask on this node applies to its children only.
    if (drawOwn)
        for (int i = 0; i < count; ++i)
            if (auto* g = dynamic_cast<Graphic*>(node->ComponentAt(i)); g && g->IsActiveAndEnabled())
                AddGraphicQuads(node, *g, alpha, clip, parentMask);
    const int children = node->ChildCount();
    for (int i = 0; i < children; ++i) Walk(node->Child(i), alpha, clip, childMask);
}

void Renderer::Impl::AddGraphicQuads(Node* node, Graphic& graphic, float alpha, const ClipState& clip,
                                     const MaskState& mask) {
    // Writes the vertices first, because their world bounds decide the culling, then joins the
    // last batch or opens a new one. The graphic is counted even if its mesh is empty or it is
    // culled.
    ++stats.graphics;
    const MeshData& mesh = graphic.GetMesh();
    const int quads = mesh.QuadCount();
    if (quads == 0) return;
    std::shared_ptr<Texture> tex = graphic.MainTexture();
    if (!tex) tex = Texture::White();
    Material* material = graphic.material.get();
    // Null stands for the default material, so graphics that name it and graphics without a
    // material can share a batch.
    if (material == defaultMaterial.get()) material = nullptr;

    const size_t base = vertices.size();
    vertices.resize(base + mesh.vertices.size());
    float x0, y0, x1, y1;  // world bounds of the mesh
    WriteVertices(node->Transform().LocalToWorld(), mesh.vertices.data(), mesh.vertices.size(), alpha,
                  &vertices[base], x0, y0, x1, y1);
    // Wholly outside the clip (off screen, scrolled out of a view): not drawn at all,
    // so long lists cost no fill for their hidden rows.
    if (x1 < clip.xMin || x0 > clip.xMax || y1 < clip.yMin || y0 > clip.yMax) {
        // Takes the vertices back: batches address them by position, so no unused ones may stay in
        // between.
        vertices.resize(base);
        ++stats.culled;
        return;
    }

    // Only the last batch is compared, which keeps the drawing order: textures A, B, A make three
    // batches, while A, A, B make two.
    const bool merge = !batches.empty() && batches.back().texture == tex.get() &&
                       batches.back().material == material && batches.back().clip == clip &&
                       batches.back().mask.Same(mask);
    if (!merge) {
        UIBatch b;
        b.texture = tex.get();
        b.material = material;
        b.clip = clip;
        b.mask = mask;
        // Each quad is four consecutive vertices, so base 40 is quad 10.
        b.firstQuad = static_cast<int>(base / 4);
        batches.push_back(b);
        // Batches and drawn entries hold raw pointers; this reference keeps the texture alive
        // until the flush. Merged graphics use the same texture, so one reference per batch is
        // enough.
        frameTextures.push_back(tex);
    }
    batches.back().quadCount += quads;
    stats.quads += quads;
    // Kept for RefreshResizedGraphics: building a later graphic's mesh may resize a shared
    // texture, and the uvs written here would no longer fit it.
    drawn.push_back(
        DrawnGraphic{node, &graphic, tex.get(), tex->SizeGeneration(), base, mesh.vertices.size(), alpha});
}

void Renderer::Impl::RefreshResizedGraphics() {
    // A rebuild may itself resize the texture again (an atlas full at its largest
    // size starts over), so repeat until every graphic matches; a few rounds at most.
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        for (DrawnGraphic& d : drawn) {
            if (d.texture->SizeGeneration() == d.sizeGeneration) continue;
            changed = true;
            // GetMesh rebuilds: the texture's size generation no longer matches its cache.
            const MeshData& mesh = d.graphic->GetMesh();
            // Read after GetMesh, which may itself have resized the texture. Graphics visited
            // earlier then no longer match and are caught in the next round.
            d.sizeGeneration = d.texture->SizeGeneration();
            // Batches already point at fixed ranges of the array, so a longer mesh is cut to its
            // old length: 12 new vertices in a range of 8 write 8.
            const size_t n = std::min(mesh.vertices.size(), d.vertexCount);
            float x0, y0, x1, y1;
            WriteVertices(d.node->Transform().LocalToWorld(), mesh.vertices.data(), n, d.alpha,
                          &vertices[d.firstVertex], x0, y0, x1, y1);
            // A mesh that came out shorter leaves its remaining quads invisible.
            for (size_t i = n; i < d.vertexCount; ++i) vertices[d.firstVertex + i].rgba[3] = 0;
        }
        if (!changed) return;
    }
}

// ---- batches ---------------------------------------------------------------------------------

void Renderer::Impl::ApplyMaterial(GlProgram& program, const Material& material, int& unit) {
    // Names the program lacks are skipped, which also covers a material whose shader failed and is
    // drawn with the default program.
    for (const Material::Property& p : material.Properties()) {
        const GLint loc = program.Uniform(p.name);
        if (loc < 0) continue;
        switch (p.kind) {
            case Material::Property::Kind::Float:
                glUniform1f(loc, p.v[0]);
                break;
            case Material::Property::Kind::Vec3:
                glUniform3f(loc, p.v[0], p.v[1], p.v[2]);
                break;
            case Material::Property::Kind::Vec4:
                glUniform4f(loc, p.v[0], p.v[1], p.v[2], p.v[3]);
                break;
            case Material::Property::Kind::Texture:
                if (p.texture) {
                    // The unit has to be selected before Upload, which binds on the active one;
                    // otherwise the texture of another slot would be replaced.
                    glActiveTexture(GL_TEXTURE0 + unit);
                    Upload(*p.texture);
                    glUniform1i(loc, unit);
                    ++unit;
                }
                break;
        }
    }
}

void Renderer::Impl::SetBlend(BlendMode mode) {
    // The alpha channel always accumulates coverage the same way, so a target
    // that is shown later (a blurred copy) stays opaque where the screen was.
    switch (mode) {
        case BlendMode::Alpha:
            // With separate alpha factors the target's alpha becomes a + d * (1 - a), so an opaque
            // 1 stays 1. If the colour factors were used for it too, drawing a = 0.5 over 1 would
            // leave 0.25 + 0.5 = 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            // The target's alpha is left alone: light adds colour but no coverage.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Multiply:
            glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Premultiplied:
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

// Draws the gathered batches in order and empties the lists. It runs before each 3D viewport and
// at the end of DrawUI, so one pass may flush several times.
void Renderer::Impl::FlushBatches() {
    if (batches.empty()) {
        vertices.clear();
        frameTextures.clear();
        drawn.clear();
        return;
    }
    // Has to come before the vertices are sent, since it rewrites them in place.
    RefreshResizedGraphics();
    EnsureIndices(static_cast<int>(vertices.size() / 4));
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnable(GL_BLEND);
    BlendMode blend = BlendMode::Alpha;
    // Blend, depth and culling are set outright because another pass may have left other values;
    // in the loop only blend changes are sent.
    SetBlend(blend);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    GlProgram* bound = nullptr;
    for (const UIBatch& b : batches) {
        const Material& material = b.material ? *b.material : *defaultMaterial;
        if (material.blend != blend) {
            blend = material.blend;
            SetBlend(blend);
        }
        GlProgram* prog = ProgramFor(*material.GetShader());
        // Not null, since Init fails without this program. The material's own blend mode still
        // applies.
        if (!prog) prog = ProgramFor(*defaultMaterial->GetShader());
        if (prog != bound) {
            glUseProgram(prog->id);
            bound = prog;
            // Uniform values stay with the program, and the view may have changed since it was
            // last used, so they are sent again at each switch.
            glUniform4f(prog->view, viewScaleX, viewScaleY, viewOffsetX, viewOffsetY);
            glUniform1f(prog->time, effectTime);
        }
        glActiveTexture(GL_TEXTURE0);
        Upload(*b.texture);
        glUniform1i(prog->mainTex, 0);
        // Images are uploaded top row first, so v = 1, the top, has to read row 0. Render targets
        // already run bottom-up and need no flip.
        glUniform1f(prog->flipV, b.texture->IsRenderTarget() ? 0.0f : 1.0f);
        glUniform4f(prog->texelSize, 1.0f / std::max(b.texture->Width(), 1),
                    1.0f / std::max(b.texture->Height(), 1), static_cast<float>(b.texture->Width()),
                    static_cast<float>(b.texture->Height()));
        glUniform4f(prog->clip, b.clip.xMin, b.clip.yMin, b.clip.xMax, b.clip.yMax);
        // Unit 0 holds the main texture and unit 1 the mask; the material's own textures start at
        // 2.
        int unit = 2;
        if (b.mask.texture) {
            glActiveTexture(GL_TEXTURE1);
            Upload(*b.mask.texture);
            glUniform1i(prog->mask, 1);
            glUniform1f(prog->useMask, 1);
            // The shader divides by the mask's size, so a zero width or height is raised to a tiny
            // value.
            glUniform4f(prog->maskRect, b.mask.rect.x, b.mask.rect.y, std::max(b.mask.rect.width, 1e-6f),
                        std::max(b.mask.rect.height, 1e-6f));
            glUniform1f(prog->maskFlipV, b.mask.texture->IsRenderTarget() ? 0.0f : 1.0f);
            glUniform1f(prog->maskAlpha, b.mask.alpha);
        } else {
            // Switched off explicitly, because the program keeps the value set by an earlier
            // batch.
            glUniform1f(prog->useMask, 0);
        }
        if (b.material) ApplyMaterial(*prog, material, unit);
        // The offset is in bytes: firstQuad 10 starts at index 60, which is byte 240, and
        // quadCount 3 draws 18 indices.
        glDrawElements(GL_TRIANGLES, b.quadCount * 6, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
        ++stats.uiBatches;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    batches.clear();
    vertices.clear();
    frameTextures.clear();
    drawn.clear();
}

// Goes from world to clip space (-1 to 1), then to pixels counted from the bottom left. With scale
// 0.01, no offset and a target 400 wide, x = 50 gives 0.5, then 0.75 * 400 = 300.
Vec2 Renderer::Impl::WorldToTarget(Vec2 p) const {
    return Vec2{((p.x * viewScaleX + viewOffsetX) * 0.5f + 0.5f) * targetWidth,
                ((p.y * viewScaleY + viewOffsetY) * 0.5f + 0.5f) * targetHeight};
}

// Draws root so that view fills the bound target, so BindTarget has to come first. With a null
// root only the clear colour remains.
void Renderer::Impl::DrawUI(Node* root, const Rect& view, Color clear) {
    viewScaleX = 2.0f / std::max(view.width, 1e-6f);
    viewScaleY = 2.0f / std::max(view.height, 1e-6f);
    // Moves the view's centre to 0: a view 200 wide from x = 100 has scale 0.01, centre 200 and
    // offset -2, so its edges 100 and 300 land on -1 and 1.
    viewOffsetX = -view.Center().x * viewScaleX;
    viewOffsetY = -view.Center().y * viewScaleY;
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto start = std::chrono::steady_clock::now();
    // The view itself is the outermost clip: what lies beyond the screen is culled.
    const ClipState screen{view.xMin() - 1, view.yMin() - 1, view.xMax() + 1, view.yMax() + 1};
    if (root) Walk(root, 1.0f, screen, MaskState{});
    stats.buildMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    FlushBatches();
}

// ---- frame ------------------------------------------------------------------------------------

void Renderer::Draw(UIRoot& root) {
    Draw(root, root.ScreenWidth(), root.ScreenHeight());
}

void Renderer::Draw(UIRoot& root, int width, int height) {
    DrawFrame(root, width, height, nullptr);
}

// Runs the whole frame into target, blur and effects included, then binds the window again at its
// last drawn size.
void Renderer::Draw(UIRoot& root, RenderTexture& target) {
    DrawFrame(root, target.Width(), target.Height(), &target);
    mImpl->BindTarget(nullptr, mImpl->fbWidth, mImpl->fbHeight);
}

// Without blur or effects the tree goes straight to the target. Otherwise it is drawn into a
// temporary scene: requested blurs are taken from that sharp picture, then continuous blur and
// post effects make the final one. An empty size returns before any blur request is taken.
void Renderer::DrawFrame(UIRoot& root, int width, int height, RenderTexture* target) {
    Impl& m = *mImpl;
    if (!m.ready || width <= 0 || height <= 0) return;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    m.stats = RenderStats{};
    m.CollectGarbage();
    // Only window frames set this size, which ReadPixels uses and the texture calls restore.
    if (!target) m.fbWidth = width, m.fbHeight = height;
    m.rootWidth = root.Width(), m.rootHeight = root.Height();

    std::vector<ScreenBlur::Request> requests = ScreenBlur::TakeRequests();
    const bool continuous = ScreenBlur::ContinuousEnabled();
    const bool effects = PostEffects::Get().AnyEnabled();
    std::vector<std::pair<ScreenBlur::Callback, std::shared_ptr<RenderTexture>>> deliveries;

    if (requests.empty() && !continuous && !effects) {
        m.BindTarget(target, width, height);
        m.DrawUI(root.RootNode(), Rect{-m.rootWidth / 2, -m.rootHeight / 2, m.rootWidth, m.rootHeight});
    } else {
        std::shared_ptr<RenderTexture> scene = m.Temporary(width, height);
        m.BindTarget(scene.get(), width, height);
        m.DrawUI(root.RootNode(), Rect{-m.rootWidth / 2, -m.rootHeight / 2, m.rootWidth, m.rootHeight});
        for (auto& req : requests) {
            auto copy = m.Blur(*scene, req.data);
            if (copy && req.callback) deliveries.emplace_back(std::move(req.callback), std::move(copy));
        }
        std::shared_ptr<RenderTexture> shown = scene;
        if (continuous) {
            auto blurred = m.Blur(*scene, ScreenBlur::ContinuousData());
            if (blurred) shown = blurred;
        }
        // Post effects write to the target themselves; when they report false, the picture is
        // copied there unchanged.
        if (!m.ApplyPostEffects(*shown, target, width, height)) m.Copy(*shown, target, width, height);
    }
    // Both times are taken before the callbacks, so their work is not counted.
    m.stats.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m.stats.cpuMs = ThreadCpuMs() - cpuStart;
    // Callbacks last: they may change the tree (a panel shows its new backdrop).
    for (auto& [callback, texture] : deliveries) callback(std::move(texture));
}

// The UI pass alone: no blur request is served and no post effect runs. The stats are not reset,
// so its counts add to those of the last frame.
void Renderer::DrawToTexture(UIRoot& root, RenderTexture& target) {
    Impl& m = *mImpl;
    if (!m.ready) return;
    m.CollectGarbage();
    m.rootWidth = root.Width(), m.rootHeight = root.Height();
    m.BindTarget(&target, target.Width(), target.Height());
    m.DrawUI(root.RootNode(), Rect{-m.rootWidth / 2, -m.rootHeight / 2, m.rootWidth, m.rootHeight});
    m.BindTarget(nullptr, m.fbWidth, m.fbHeight);
}

void Renderer::DrawToTexture(Node& node, const Rect& view, RenderTexture& target) {
    DrawToTexture(node, view, target, Color{0, 0, 0, 1});
}

// view is the world rectangle that fills the target. The walk starts at node, so clips, masks and
// group alphas of its ancestors do not apply.
void Renderer::DrawToTexture(Node& node, const Rect& view, RenderTexture& target, Color clear) {
    Impl& m = *mImpl;
    if (!m.ready) return;
    m.CollectGarbage();
    m.BindTarget(&target, target.Width(), target.Height());
    m.DrawUI(&node, view, clear);
    m.BindTarget(nullptr, m.fbWidth, m.fbHeight);
}

std::shared_ptr<RenderTexture> Renderer::Blur(const std::shared_ptr<Texture>& source, const BlurData& data) {
    Impl& m = *mImpl;
    if (!m.ready || !source) return nullptr;
    auto result = m.Blur(*source, data);
    m.BindTarget(nullptr, m.fbWidth, m.fbHeight);
    return result;
}

// ---- read-back ---------------------------------------------------------------------------------

static std::shared_ptr<Texture> ReadBound(int width, int height) {
    auto out = std::make_shared<Texture>(width, height);
    // Four bytes per pixel with no padding, matching the pack alignment from Init. The caller has
    // already bound the framebuffer to read.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL rows run bottom-up; textures keep row 0 at the top.
    uint8_t* dst = out->MutablePixels();
    // With three rows, texture row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + y * stride, rows.data() + (height - 1 - y) * stride, stride);
    return out;
}

// Reads the window at the size of the last window frame. Call it before the buffers are swapped,
// as the window system may discard the content afterwards.
std::shared_ptr<Texture> Renderer::ReadPixels() {
    Impl& m = *mImpl;
    if (!m.ready || m.fbWidth <= 0) return nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ReadBound(m.fbWidth, m.fbHeight);
}

// BindTarget creates missing storage and clears it, so a target that was never drawn into reads
// back as transparent black.
std::shared_ptr<Texture> Renderer::ReadPixels(RenderTexture& target) {
    Impl& m = *mImpl;
    if (!m.ready || target.Width() <= 0 || target.Height() <= 0) return nullptr;
    m.BindTarget(&target, target.Width(), target.Height());
    auto out = ReadBound(target.Width(), target.Height());
    m.BindTarget(nullptr, m.fbWidth, m.fbHeight);
    return out;
}

// Blocks until the GPU has done all queued work; the draw calls above return without asking for
// that.
void Renderer::Finish() {
    if (mImpl->ready) glFinish();
}

Status Renderer::SaveScreenshot(const std::string& path) {
    auto pixels = ReadPixels();
    if (!pixels) return Fail("no frame has been drawn yet");
    return pixels->SavePng(path);
}

}  // namespace Eng
