// The renderer's 3D pass: a viewport's meshes and sprites drawn through its camera
// inside the viewport node's screen rectangle.
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/gfx/3d/Camera3D.h"
#include "engine/gfx/3d/Mesh.h"
#include "engine/gfx/3d/MeshRenderer.h"
#include "engine/gfx/3d/SpriteRenderer.h"
#include "engine/gfx/3d/Viewport3D.h"
#include "engine/gfx/RendererImpl.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"

namespace Eng {

namespace {

// Draws a viewport's subtree in painter's order. Collect walks the active nodes and records one
// Item3D per enabled mesh or sprite component; Draw3D sorts these and streams each through one
// shared vertex and index buffer. Depth testing is off, so the sort alone decides what covers
// what. Draw3D confines itself to the node's rectangle with the GL viewport and scissor, and puts
// the full-target viewport back at the end.
struct Item3D {
    Component* renderer;  // MeshRenderer or SpriteRenderer
    glm::mat4 world;      // placement in the viewport's space
    int order;            // sorting order
    float distance;       // from the camera, for far-to-near within an order
};

// Appends items parent before child. An inactive child drops its whole subtree, while a disabled
// component drops just itself.
void Collect(const Viewport3D& vp, const Node* node, glm::vec3 cameraPos, std::vector<Item3D>& out) {
    for (int i = 0; i < node->ChildCount(); ++i) {
        const Node* child = node->Child(i);
        if (!child->ActiveInHierarchy()) continue;
        for (int k = 0; k < child->ComponentCount(); ++k) {
            Component* c = child->ComponentAt(k);
            if (!c->IsActiveAndEnabled()) continue;
            int order = 0;
            if (auto* m = dynamic_cast<MeshRenderer*>(c)) {
                order = m->sortingOrder;
            } else if (auto* s = dynamic_cast<SpriteRenderer*>(c)) {
                order = s->sortingOrder;
            } else {
                continue;
            }
            const glm::mat4 world = vp.WorldMatrix(child);
            // The distance runs to the node's origin, not to the nearest surface. A sphere centred
            // on the camera gets 0 and so draws last within its order, over the sprites there; it
            // needs a lower sortingOrder to stay behind them.
            const float dist = glm::length(glm::vec3(world[3]) - cameraPos);
            out.push_back(Item3D{c, world, order, dist});
        }
        Collect(vp, child, cameraPos, out);
    }
}

}  // namespace

// Without a camera the rectangle is still cleared when the viewport asks for it, but no items are
// drawn.
void Renderer::Impl::Draw3D(Viewport3D& viewport) {
    Camera3D* cam = viewport.FindCamera();
    const Rect r = viewport.node()->Transform().WorldRect();
    const Vec2 lo = WorldToTarget(r.Min()), hi = WorldToTarget(r.Max());
    // Rounding outwards keeps partly covered edge pixels: 10.3 to 20.2 becomes 10 to 21, a width
    // of 11.
    const int x0 = static_cast<int>(std::floor(lo.x)), y0 = static_cast<int>(std::floor(lo.y));
    const int x1 = static_cast<int>(std::ceil(hi.x)), y1 = static_cast<int>(std::ceil(hi.y));
    // An empty rectangle leaves before any GL state is changed, so nothing has to be restored.
    if (x1 <= x0 || y1 <= y0) return;
    glViewport(x0, y0, x1 - x0, y1 - y0);
    // glClear ignores the GL viewport, so the scissor is what keeps the clear from wiping the rest
    // of the target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    if (viewport.clear) {
        glClearColor(viewport.clearColor.r, viewport.clearColor.g, viewport.clearColor.b,
                     viewport.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (cam) {
        const glm::mat4 vpMatrix = viewport.ViewProjection();
        const glm::vec3 cameraPos(viewport.WorldMatrix(cam->node())[3]);
        std::vector<Item3D> items;
        Collect(viewport, viewport.node(), cameraPos, items);
        // The stable sort keeps tree order for items with equal order and distance, so such ties
        // do not flicker between frames.
        std::stable_sort(items.begin(), items.end(), [](const Item3D& a, const Item3D& b) {
            if (a.order != b.order) return a.order < b.order;
            return a.distance > b.distance;
        });

        glUseProgram(program3d);
        glBindVertexArray(vao3d);
        glBindBuffer(GL_ARRAY_BUFFER, vbo3d);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo3d);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex),
                              reinterpret_cast<void*>(offsetof(Mesh::Vertex, uv)));
        glEnable(GL_BLEND);
        // Alpha has its own source factor of 1 so that coverage adds up correctly in the target:
        // alpha 0.5 over an empty pixel stores 0.5, where GL_SRC_ALPHA would store 0.25.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        // Both faces must draw, since the sphere is seen from inside and sprites can be turned
        // away from the camera.
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(p3dTex, 0);

        for (const Item3D& item : items) {
            std::shared_ptr<Texture> tex;
            Color color;
            const Mesh::Vertex* verts = nullptr;
            const uint32_t* idx = nullptr;
            size_t vcount = 0, icount = 0;
            // Declared outside the sprite branch because verts points into it until glBufferData
            // has copied the corners.
            Mesh::Vertex quad[4];
            static const uint32_t QUAD_INDICES[6] = {0, 1, 2, 2, 3, 0};
            if (auto* m = dynamic_cast<MeshRenderer*>(item.renderer)) {
                if (!m->mesh || m->mesh->indices.empty()) continue;
                tex = m->texture;
                color = m->color;
                verts = m->mesh->vertices.data();
                vcount = m->mesh->vertices.size();
                idx = m->mesh->indices.data();
                icount = m->mesh->indices.size();
            } else {
                auto* s = static_cast<SpriteRenderer*>(item.renderer);
                tex = s->texture;
                color = s->color;
                const float hw = s->size.x * 0.5f, hh = s->size.y * 0.5f;
                const Rect& uv = s->uvRect;
                // Mirroring swaps the u ends and leaves the corners alone: a frame from 0.25 to
                // 0.5 runs from 0.5 to 0.25.
                const float u0 = s->flipX ? uv.xMax() : uv.xMin(), u1 = s->flipX ? uv.xMin() : uv.xMax();
                quad[0] = {Vec3{-hw, hh, 0}, Vec2{u0, uv.yMax()}};
                quad[1] = {Vec3{hw, hh, 0}, Vec2{u1, uv.yMax()}};
                quad[2] = {Vec3{hw, -hh, 0}, Vec2{u1, uv.yMin()}};
                quad[3] = {Vec3{-hw, -hh, 0}, Vec2{u0, uv.yMin()}};
                verts = quad;
                vcount = 4;
                idx = QUAD_INDICES;
                icount = 6;
            }
            if (!tex) tex = Texture::White();
            Upload(*tex);
            // Bound again for each item after Upload, so the buffer writes and the draw below use
            // the 3D objects whatever was bound before.
            glUseProgram(program3d);
            glBindVertexArray(vao3d);
            glBindBuffer(GL_ARRAY_BUFFER, vbo3d);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo3d);
            // glBufferData replaces the whole store, so items of different sizes can share the two
            // buffers one after another.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vcount * sizeof(Mesh::Vertex)), verts,
                         GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(icount * 4), idx, GL_STREAM_DRAW);
            const glm::mat4 mvp = vpMatrix * item.world;
            glUniformMatrix4fv(p3dMvp, 1, GL_FALSE, glm::value_ptr(mvp));
            glUniform4f(p3dColor, color.r, color.g, color.b, color.a * alpha3d);
            // Pictures from a render target pass 0 here and other textures 1, which lets the
            // shader treat the two row orders differently.
            glUniform1f(p3dFlipV, tex->IsRenderTarget() ? 0.0f : 1.0f);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex->Gpu().id);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(icount), GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
        }
        // The element buffer binding belongs to the vertex array, so unbinding it keeps later
        // index buffer binds from altering vao3d.
        glBindVertexArray(0);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, targetWidth, targetHeight);
}

}  // namespace Eng
