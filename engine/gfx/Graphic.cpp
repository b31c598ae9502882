// Graphic: mesh caching and the default one-quad mesh.
#include "engine/gfx/Graphic.h"

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"

namespace Eng {

// Caches a graphic's quads and rebuilds them in GetMesh when the dirty flag is set or a recorded
// input differs from its current value.
Graphic::Graphic() = default;
Graphic::~Graphic() = default;

Rect Graphic::LocalRect() const {
    return Transform().GetRect();
}

void Graphic::PopulateMesh(MeshData& mesh) {
    mesh.AddRect(LocalRect(), color);
}

const MeshData& Graphic::GetMesh() {
    const Rect rect = LocalRect();
    const std::shared_ptr<Texture> tex = MainTexture();
    // The size generation catches a texture that was resized in place, where the pointer stays the
    // same.
    const uint64_t texSize = tex ? tex->SizeGeneration() : 0;
    const float scale = UIRoot::Current() ? UIRoot::Current()->ScaleFactor() : 1.0f;
    if (mDirty || scale != mBuiltScale || !(rect == mBuiltRect) || !(color == mBuiltColor) ||
        tex.get() != mBuiltTexture || texSize != mBuiltTextureSize) {
        mMesh.Clear();
        PopulateMesh(mMesh);
        if (Node* n = node())
            for (auto* modifier : n->GetComponents<IMeshModifier>()) modifier->ModifyMesh(mMesh);
        // Cleared after the modifiers have run, so a SetVerticesDirty call made during
        // PopulateMesh or ModifyMesh on this graphic is lost.
        mDirty = false;
        mBuiltRect = rect;
        mBuiltColor = color;
        mBuiltTexture = tex.get();
        mBuiltTextureSize = texSize;
        mBuiltScale = scale;
        ++mMeshVersion;
    }
    return mMesh;
}

}  // namespace Eng
