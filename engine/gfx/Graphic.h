// Eng::Graphic: the base of every drawn UI component (images, texts, raw images).
// A graphic builds its quads in its node's local rect space in PopulateMesh; the
// renderer asks for the mesh each frame and gets the cached one unless something
// it depends on changed (SetVerticesDirty, colour, texture, rect size, a resized
// atlas).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/gfx/3d/MeshData.h"
#include "engine/scene/Component.h"
#include "engine/scene/Rect.h"

namespace Eng {

class Material;
class Texture;

class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    Color color{1, 1, 1, 1};             // tint, baked into the vertex colours
    bool raycastTarget = true;           // catches the pointer inside the node's rect
    std::shared_ptr<Texture> texture;    // null: plain colour (drawn with a white texel)
    std::shared_ptr<Material> material;  // null: the default UI material

    // Builds the quads of this graphic in local rect space. The default is one quad
    // over the node's rect with the texture's full area and `color`.
    virtual void PopulateMesh(MeshData& mesh);
    // The texture the mesh's UVs refer to (texts return the glyph atlas).
    virtual std::shared_ptr<Texture> MainTexture() const { return texture; }

    // The mesh changed for a reason the graphic cannot see (a field of a derived
    // class, a mesh modifier): rebuild before the next draw.
    void SetVerticesDirty() { mDirty = true; }
    void SetColor(Color c) { color = c; }

    // The current mesh in local space, rebuilt when needed; the renderer calls it.
    const MeshData& GetMesh();
    // Bumped every time the mesh is rebuilt.
    uint64_t MeshVersion() const { return mMeshVersion; }

    bool IsRaycastTarget() const override { return raycastTarget && IsEnabled(); }

protected:
    // The node's rect (pivot at the origin).
    Rect LocalRect() const;

private:
    MeshData mMesh;                          // cached result of PopulateMesh + modifiers
    bool mDirty = true;                      // rebuild before the next GetMesh
    Rect mBuiltRect;                         // rect the cache was built for
    Color mBuiltColor{1, 1, 1, 1};           // colour the cache was built with
    const Texture* mBuiltTexture = nullptr;  // main texture the cache was built with
    uint64_t mBuiltTextureSize = 0;          // its SizeGeneration then
    float mBuiltScale = 0;                   // screen pixels per UI unit then (texts rasterise by it)
    uint64_t mMeshVersion = 0;               // see MeshVersion()
};

}  // namespace Eng
