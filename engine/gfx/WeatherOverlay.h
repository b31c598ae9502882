// Eng::WeatherOverlay: a full-rect weather layer drawn as one batch of quads (one draw
// call, no per-particle call): rain as slanted streaks in two parallax layers, snow as
// soft flakes of three sizes drifting down, fog and large fog as layered translucent
// noise sliding slowly, and a plain light whose brightness is `intensity` (lightning).
// Particles live in 0..1 rect coordinates, so the layer fits any rect size; they are
// drawn from a RandomStream seeded from Eng::Random when the kind is set, so a seeded run
// looks the same every time. Update advances it by the game's delta time.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/gfx/Graphic.h"

namespace Eng {

class WeatherOverlay : public Graphic {
public:
    enum class Kind { Rain, Snow, Fog, FogLarge, Light };

    // Streaks per rain layer, flakes per snow layer (at density 1).
    static constexpr int RAIN_FAR = 420;
    static constexpr int RAIN_NEAR = 200;
    static constexpr int SNOW_FAR = 160;
    static constexpr int SNOW_MID = 110;
    static constexpr int SNOW_NEAR = 50;
    static constexpr int FOG_LAYERS = 3;

    WeatherOverlay();
    ~WeatherOverlay() override;

    // Sets the kind and draws new particles.
    void SetKind(Kind kind);
    Kind GetKind() const { return mKind; }
    // "rain", "snow", "fog", "fogLarge", "light"; false (kind unchanged) for other names.
    bool SetKindName(std::string_view name);
    // Particle count scale (0.1..4); draws new particles.
    void SetDensity(float density);
    float Density() const { return mDensity; }

    // Light: brightness 0 (nothing) .. 1 (a white screen); values outside are clamped.
    void SetIntensity(float intensity);
    float Intensity() const { return mIntensity; }

    // Moves the weather on by `dt` seconds.
    void Advance(float dt);
    float Elapsed() const { return mTime; }
    // Streaks or flakes (0 for fog and light).
    int ParticleCount() const { return static_cast<int>(mParticles.size()); }

    void PopulateMesh(MeshData& mesh) override;
    std::shared_ptr<Texture> MainTexture() const override { return mTexture; }

protected:
    void Update() override;

private:
    struct Particle {
        float x;      // 0..1 across the rect
        float y;      // 0..1 up the rect
        float speed;  // rect heights per second
        float size;   // length (rain) or diameter (snow), in rect heights
        float phase;  // sway phase (snow)
        float alpha;  // opacity
        int layer;    // 0 far .. 2 near
    };
    void Respawn();
    void BuildRain(MeshData& mesh, const Rect& r);
    void BuildSnow(MeshData& mesh, const Rect& r);
    void BuildFog(MeshData& mesh, const Rect& r);

    Kind mKind = Kind::Rain;            // what is drawn
    float mDensity = 1;                 // particle count scale
    float mIntensity = 0;               // light brightness
    float mTime = 0;                    // seconds advanced
    std::vector<Particle> mParticles;   // streaks or flakes
    std::shared_ptr<Texture> mTexture;  // flake disc or fog noise; null for rain and light
};

}  // namespace Eng
