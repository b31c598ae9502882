// Eng::Material: a shader plus the values of its uniforms. Graphics share
// materials; quads in a row with the same material, texture and clip go into one
// draw call, so a shared material (the grey chapter card) costs nothing extra.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Eng {

class Shader;
class Texture;

// How a material's pixels combine with what is already drawn.
enum class BlendMode {
    Alpha,          // straight alpha: src * a + dst * (1 - a)
    Additive,       // light: dst + src * a (flashes, glows, additive skeleton slots)
    Multiply,       // darken: dst * src
    Premultiplied,  // colours already multiplied by alpha: src + dst * (1 - a)
};

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);

    // A material of the named shader (Shader::Find); null and a log line when the
    // shader is unknown.
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    // The grey look of locked cards: "UI/DefaultGray" with "_GrayFactor" = factor.
    static std::shared_ptr<Material> CreateGray(float factor);

    const std::shared_ptr<Shader>& GetShader() const { return mShader; }

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0) const;
    void SetColor(std::string_view name, Color value);
    Color GetColor(std::string_view name, Color fallback = Color{0, 0, 0, 0}) const;
    void SetVector(std::string_view name, Vec3 value);
    // Extra sampler slots; the main texture stays the graphic's.
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    // One uniform value as the renderer sets it.
    struct Property {
        enum class Kind { Float, Vec3, Vec4, Texture };
        std::string name;                  // uniform name in the shader
        Kind kind = Kind::Float;           // which of the values below is used
        float v[4] = {0, 0, 0, 0};         // float, vec3 or vec4 components
        std::shared_ptr<Texture> texture;  // for Kind::Texture
    };
    const std::vector<Property>& Properties() const { return mProperties; }

    BlendMode blend = BlendMode::Alpha;  // set before drawing; part of the material

    // Unique per material object: part of the batching key.
    uint64_t Id() const { return mId; }

private:
    Property& Slot(std::string_view name, Property::Kind kind);
    const Property* FindProperty(std::string_view name) const;

    std::shared_ptr<Shader> mShader;    // never null
    std::vector<Property> mProperties;  // few, so a linear search is fastest
    uint64_t mId;                       // process-unique
};

}  // namespace Eng
