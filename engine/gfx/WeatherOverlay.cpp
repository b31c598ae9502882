// Eng::WeatherOverlay: particle bookkeeping and the quads of each weather kind.
#include "engine/gfx/WeatherOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Random.h"
#include "engine/core/RandomStream.h"
#include "engine/core/Time.h"
#include "engine/gfx/Texture.h"

namespace Eng {

namespace {

// Builds the geometry, the textures and the motion of a weather layer that fills one rect. Respawn
// draws the particles for the current kind from one local random stream and makes the texture that
// kind needs. Advance then moves the particles and the shared clock mTime, and PopulateMesh turns
// the current state into quads through one builder per kind. Positions stay in rect fractions
// until the builders scale them, so a resize needs no new particles. Fog has no particles: its
// motion comes from mTime alone, while light changes only with its intensity.
constexpr float TAU = 6.2831853f;
constexpr float RAIN_SLANT = 0.26f;  // sideways run per unit of fall (about 15 degrees)
constexpr int FLAKE_SIZE = 32;       // texels of the flake disc
constexpr int NOISE_SIZE = 128;      // texels of the fog tile

// A soft white disc: opaque core, smooth edge.
std::shared_ptr<Texture> MakeFlake() {
    auto t = std::make_shared<Texture>(FLAKE_SIZE, FLAKE_SIZE);
    uint8_t* p = t->MutablePixels();
    const float c = (FLAKE_SIZE - 1) * 0.5f;
    for (int y = 0; y < FLAKE_SIZE; ++y)
        for (int x = 0; x < FLAKE_SIZE; ++x) {
            // Distance from the centre, scaled so the middle of each side is at 1. Halfway out, d
            // = 0.5 gives an alpha of about 0.78; the corners, at about 1.41, go negative and are
            // clamped to 0.
            const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
            const float a = std::clamp(1.0f - std::pow(std::max(0.0f, d), 2.2f), 0.0f, 1.0f);
            uint8_t* px = p + (y * FLAKE_SIZE + x) * 4;
            // White even where alpha is 0, so linear filtering at the rim blends in no dark
            // colour.
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(a * 255.0f);
        }
    return t;
}

// Lattice value in 0..1 of a tileable grid of `period` cells.
float Lattice(int x, int y, int period) {
    // The second modulo handles negative cells: with period 4, x = -1 becomes 3 and x = 4 becomes
    // 0. That wrap makes opposite edges of the tile meet.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // Unsigned arithmetic on purpose: the products overflow and must wrap, which signed integers
    // don't guarantee.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Blends the four lattice corners around the point, first along x and then along y. The 3 - 2f
// easing flattens the slope at cell borders, so the grid doesn't show as creases.
float ValueNoise(float x, float y, int period) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(xi, yi, period), b = Lattice(xi + 1, yi, period);
    const float c = Lattice(xi, yi + 1, period), d = Lattice(xi + 1, yi + 1, period);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// A tileable cloud tile: four octaves of value noise as alpha over light grey.
std::shared_ptr<Texture> MakeFogNoise() {
    auto t = std::make_shared<Texture>(NOISE_SIZE, NOISE_SIZE);
    // BuildFog uses texture coordinates beyond 0..1 that keep drifting, so clamping would smear
    // the edge texels.
    t->wrap = TextureWrap::Repeat;
    uint8_t* p = t->MutablePixels();
    for (int y = 0; y < NOISE_SIZE; ++y)
        for (int x = 0; x < NOISE_SIZE; ++x) {
            float n = 0, amp = 0.55f, norm = 0;
            int period = 4;
            for (int o = 0; o < 4; ++o) {
                // Scales the tile to exactly `period` cells: at period 4, 128 texels cover 4
                // cells, so texel 128 would land on cell 0 again. Doubling the period keeps this
                // true for each octave.
                const float s = static_cast<float>(period) / NOISE_SIZE;
                n += amp * ValueNoise(x * s, y * s, period);
                norm += amp;
                amp *= 0.5f;
                period *= 2;
            }
            // The four weights add up to 1.03125, so dividing brings the sum back to 0..1.
            n /= norm;
            // Noise below 0.28 becomes clear sky and noise from 0.88 up becomes solid; 0.58 lands
            // on a = 0.5, which the easing below leaves at half alpha.
            const float a = std::clamp((n - 0.28f) / 0.6f, 0.0f, 1.0f);
            uint8_t* px = p + (y * NOISE_SIZE + x) * 4;
            px[0] = 226;
            px[1] = 230;
            px[2] = 236;
            px[3] = static_cast<uint8_t>(a * a * (3 - 2 * a) * 255.0f);
        }
    return t;
}

// Floor rather than truncation, so negative input wraps too: -0.25 becomes 0.75.
float Wrap01(float v) {
    v -= std::floor(v);
    return v;
}

}  // namespace

WeatherOverlay::WeatherOverlay() {
    raycastTarget = false;
    Respawn();
}

WeatherOverlay::~WeatherOverlay() = default;

// Draws new particles even when the kind is unchanged. The clock, density and intensity carry
// over.
void WeatherOverlay::SetKind(Kind kind) {
    mKind = kind;
    Respawn();
}

bool WeatherOverlay::SetKindName(std::string_view name) {
    static constexpr std::pair<std::string_view, Kind> NAMES[] = {{"rain", Kind::Rain},
                                                                  {"snow", Kind::Snow},
                                                                  {"fog", Kind::Fog},
                                                                  {"fogLarge", Kind::FogLarge},
                                                                  {"light", Kind::Light}};
    for (const auto& [n, k] : NAMES)
        if (n == name) {
            SetKind(k);
            return true;
        }
    return false;
}

void WeatherOverlay::SetDensity(float density) {
    mDensity = std::clamp(density, 0.1f, 4.0f);
    Respawn();
}

void WeatherOverlay::SetIntensity(float intensity) {
    const float v = std::clamp(intensity, 0.0f, 1.0f);
    // Compares the clamped value, so going from 1.5 to 2 causes no rebuild.
    if (v == mIntensity) return;
    mIntensity = v;
    SetVerticesDirty();
}

void WeatherOverlay::Respawn() {
    mParticles.clear();
    mTexture.reset();
    // Takes a single value from the shared generator, so the particle count doesn't shift what
    // other users of Random get. Reordering the draws below changes how a given seed looks.
    RandomStream rng(Random::NextU64());
    // Fractions are cut off: 50 flakes at density 0.25 give 12.
    auto count = [this](int n) { return std::max(1, static_cast<int>(n * mDensity)); };
    switch (mKind) {
        case Kind::Rain:
            // The far layer goes in first, and BuildRain keeps this order, so near streaks are
            // drawn over far ones. Near streaks are also faster, longer and more opaque, which
            // gives the depth.
            for (int layer = 0; layer < 2; ++layer) {
                const int n = count(layer == 0 ? RAIN_FAR : RAIN_NEAR);
                for (int i = 0; i < n; ++i) {
                    Particle q{};
                    q.x = rng.Value();
                    q.y = rng.Value();
                    q.layer = layer;
                    q.speed = layer == 0 ? rng.Range(0.9f, 1.2f) : rng.Range(1.6f, 2.1f);
                    q.size = layer == 0 ? rng.Range(0.025f, 0.04f) : rng.Range(0.06f, 0.09f);
                    q.alpha = layer == 0 ? rng.Range(0.22f, 0.35f) : rng.Range(0.4f, 0.6f);
                    mParticles.push_back(q);
                }
            }
            break;
        case Kind::Snow: {
            mTexture = MakeFlake();
            const int counts[3] = {count(SNOW_FAR), count(SNOW_MID), count(SNOW_NEAR)};
            for (int layer = 0; layer < 3; ++layer)
                for (int i = 0; i < counts[layer]; ++i) {
                    Particle q{};
                    q.x = rng.Value();
                    q.y = rng.Value();
                    q.layer = layer;
                    const float sizes[3][2] = {{0.003f, 0.005f}, {0.006f, 0.009f}, {0.011f, 0.016f}};
                    q.size = rng.Range(sizes[layer][0], sizes[layer][1]);
                    // The ranges don't overlap: 0.03 to 0.05 for far flakes, 0.07 to 0.09 for
                    // middle ones and 0.11 to 0.13 for near ones.
                    q.speed = 0.03f + 0.04f * layer + rng.Range(0.0f, 0.02f);
                    q.phase = rng.Range(0.0f, TAU);
                    q.alpha = layer == 0 ? rng.Range(0.5f, 0.7f) : rng.Range(0.75f, 0.95f);
                    mParticles.push_back(q);
                }
            break;
        }
        case Kind::Fog:
        case Kind::FogLarge:
            mTexture = MakeFogNoise();
            break;
        case Kind::Light:
            break;
    }
    SetVerticesDirty();
}

void WeatherOverlay::Update() {
    Advance(Time::deltaTime());
}

void WeatherOverlay::Advance(float dt) {
    // A zero step, such as paused time, leaves the mesh as it is.
    if (dt <= 0) return;
    mTime += dt;
    switch (mKind) {
        case Kind::Rain:
            for (Particle& q : mParticles) {
                q.y -= q.speed * dt;
                q.x -= q.speed * dt * RAIN_SLANT;
                // y is the head and the tail trails above it, so a full length below the bottom
                // hides the whole streak. With size 0.08, -0.081 becomes 0.999, back at the top
                // edge.
                if (q.y < -q.size) q.y += 1 + q.size;
                q.x = Wrap01(q.x);
            }
            break;
        case Kind::Snow:
            for (Particle& q : mParticles) {
                q.y -= q.speed * dt;
                q.x += 0.008f * dt * (1 + q.layer);  // a light wind
                // y is the flake's centre here, so it must re-enter higher to stay out of sight:
                // with size 0.01, -0.011 becomes 1.009.
                if (q.y < -q.size) q.y += 1 + 2 * q.size;
                q.x = Wrap01(q.x);
            }
            break;
        default:
            break;
    }
    if (mKind != Kind::Light) SetVerticesDirty();
}

void WeatherOverlay::PopulateMesh(MeshData& mesh) {
    mesh.Clear();
    const Rect r = LocalRect();
    // Also protects BuildFog, which divides by the width. The mesh is already cleared, so an empty
    // rect draws nothing.
    if (r.width <= 0 || r.height <= 0) return;
    switch (mKind) {
        case Kind::Rain:
            BuildRain(mesh, r);
            break;
        case Kind::Snow:
            BuildSnow(mesh, r);
            break;
        case Kind::Fog:
        case Kind::FogLarge:
            BuildFog(mesh, r);
            break;
        case Kind::Light:
            if (mIntensity > 0) mesh.AddRect(r, color.WithAlpha(color.a * mIntensity));
            break;
    }
}

void WeatherOverlay::BuildRain(MeshData& mesh, const Rect& r) {
    // One more than the streaks, for the backdrop rect.
    mesh.Reserve(static_cast<int>(mParticles.size()) + 1);
    // A cool, slightly darker sky behind the streaks.
    mesh.AddRect(r, Color{0.08f, 0.1f, 0.16f, 0.22f * color.a});
    const float h = r.height;
    const float len = std::sqrt(1 + RAIN_SLANT * RAIN_SLANT);
    // Unit vector, about (-0.25, -0.97), so the offsets along it keep the streak's length.
    const Vec2 dir{-RAIN_SLANT / len, -1 / len};  // falling direction
    const Vec2 side{-dir.y, dir.x};
    // Rain has no texture, so one fixed point serves each vertex.
    const Vec2 uv{0.5f, 0.5f};
    for (const Particle& q : mParticles) {
        const float width = (q.layer == 0 ? 0.0011f : 0.0022f) * h;
        const Vec2 head{r.x + q.x * r.width, r.y + q.y * h};
        const Vec2 tail = head - dir * (q.size * h);
        const Color c{color.r * 0.82f, color.g * 0.88f, color.b, color.a * q.alpha};
        // Same colour with zero alpha, so the streak fades towards its tail without changing hue.
        const Color clear = c.WithAlpha(0);
        const Vec2 hw = side * (width * 0.5f);
        mesh.AddQuad(UIVertex{Vec3{tail.x - hw.x, tail.y - hw.y, 0}, uv, clear},
                     UIVertex{Vec3{tail.x + hw.x, tail.y + hw.y, 0}, uv, clear},
                     UIVertex{Vec3{head.x + hw.x, head.y + hw.y, 0}, uv, c},
                     UIVertex{Vec3{head.x - hw.x, head.y - hw.y, 0}, uv, c});
    }
}

void WeatherOverlay::BuildSnow(MeshData& mesh, const Rect& r) {
    mesh.Reserve(static_cast<int>(mParticles.size()));
    const float h = r.height;
    for (const Particle& q : mParticles) {
        // The sway is worked out from the clock and not stored in q.x, so it swings around the
        // drifting position instead of adding up.
        const float sway = 0.012f * (1 + q.layer) * std::sin(mTime * (0.6f + 0.25f * q.layer) + q.phase);
        const float cx = r.x + Wrap01(q.x + sway) * r.width;
        const float cy = r.y + q.y * h;
        // Height scales both sides, which keeps flakes round in a wide rect.
        const float s = q.size * h;
        mesh.AddRect(Rect{cx - s * 0.5f, cy - s * 0.5f, s, s}, Rect{0, 0, 1, 1},
                     color.WithAlpha(color.a * q.alpha));
    }
}

void WeatherOverlay::BuildFog(MeshData& mesh, const Rect& r) {
    const bool large = mKind == Kind::FogLarge;
    // Each layer: tiles across the rect's width, drift speed in tiles per second, opacity.
    struct Layer {
        float tiles, vx, vy, alpha;
    };
    static constexpr Layer FOG[FOG_LAYERS] = {
        {1.6f, 0.010f, 0.002f, 0.42f}, {2.4f, -0.016f, 0.001f, 0.32f}, {3.4f, 0.024f, -0.002f, 0.24f}};
    static constexpr Layer LARGE[FOG_LAYERS] = {
        {0.8f, 0.006f, 0.001f, 0.62f}, {1.2f, -0.010f, 0.002f, 0.48f}, {1.9f, 0.016f, -0.001f, 0.36f}};
    const Layer* layers = large ? LARGE : FOG;
    // Keeps the noise tiles square: in a 1600 x 900 rect, 1.6 tiles across gives 0.9 down.
    const float aspect = r.height / r.width;
    for (int i = 0; i < FOG_LAYERS; ++i) {
        const Layer& l = layers[i];
        // The per-layer offsets keep the layers from starting on the same part of the shared tile,
        // where their clouds would line up.
        const float u0 = mTime * l.vx + i * 0.37f, v0 = mTime * l.vy + i * 0.61f;
        const Rect uv{u0, v0, l.tiles, l.tiles * aspect};
        mesh.AddRect(r, uv, color.WithAlpha(color.a * l.alpha));
    }
}

}  // namespace Eng
