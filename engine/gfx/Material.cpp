// Materials: a shader and a short list of uniform values.
#include "engine/gfx/Material.h"

#include <atomic>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"

namespace Eng {

namespace {
// Keeps a shader and its uniform values together for the renderer, which walks the list when it
// draws. The setters go through Slot, which reuses or appends an entry and records its kind; the
// getters go through FindProperty and return the stored value only if the kind matches. A name has
// at most one entry, as both searches compare names. Ids come from one atomic counter that starts
// at 1.
std::atomic<uint64_t> sNextId{1};
}

Material::Material(std::shared_ptr<Shader> shader) : mShader(std::move(shader)), mId(sNextId++) {
    assert(mShader);
    // Reached when asserts are compiled out: a null shader falls back to the default one.
    if (!mShader) mShader = Shader::Find("UI/Default");
}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    auto shader = Shader::Find(shaderName);
    if (!shader) {
        Log::Warn(std::string("[gfx] unknown shader ") + std::string(shaderName));
        return nullptr;
    }
    return std::make_shared<Material>(std::move(shader));
}

std::shared_ptr<Material> Material::CreateGray(float factor) {
    auto m = Create("UI/DefaultGray");
    // Create returns null for an unknown shader, and the caller then gets that null.
    if (m) m->SetFloat("_GrayFactor", factor);
    return m;
}

Material::Property& Material::Slot(std::string_view name, Property::Kind kind) {
    for (auto& p : mProperties)
        if (p.name == name) {
            // The last setter decides the kind: after SetFloat on a former colour, GetColor
            // returns its fallback.
            p.kind = kind;
            return p;
        }
    // push_back may move the vector, so a reference from Slot holds only until the next new name.
    mProperties.push_back(Property{std::string(name), kind});
    return mProperties.back();
}

const Material::Property* Material::FindProperty(std::string_view name) const {
    for (const auto& p : mProperties)
        if (p.name == name) return &p;
    return nullptr;
}

void Material::SetFloat(std::string_view name, float value) {
    Slot(name, Property::Kind::Float).v[0] = value;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    const Property* p = FindProperty(name);
    return p && p->kind == Property::Kind::Float ? p->v[0] : fallback;
}

void Material::SetColor(std::string_view name, Color value) {
    Property& p = Slot(name, Property::Kind::Vec4);
    p.v[0] = value.r, p.v[1] = value.g, p.v[2] = value.b, p.v[3] = value.a;
}

Color Material::GetColor(std::string_view name, Color fallback) const {
    const Property* p = FindProperty(name);
    return p && p->kind == Property::Kind::Vec4 ? Color{p->v[0], p->v[1], p->v[2], p->v[3]} : fallback;
}

void Material::SetVector(std::string_view name, Vec3 value) {
    Property& p = Slot(name, Property::Kind::Vec3);
    p.v[0] = value.x, p.v[1] = value.y, p.v[2] = value.z;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    Slot(name, Property::Kind::Texture).texture = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    const Property* p = FindProperty(name);
    return p && p->kind == Property::Kind::Texture ? p->texture : nullptr;
}

bool Material::HasProperty(std::string_view name) const {
    return FindProperty(name) != nullptr;
}

}  // namespace Eng
