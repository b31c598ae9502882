// SkeletonGraphic: posing per frame and building the quads of the region attachments.
#include "engine/media/SkeletonGraphic.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gfx/Texture.h"
#include "engine/media/SkeletonBundle.h"

namespace Eng {

namespace {
// Turns a skeletal animation into quads for the UI. SetBundle builds a Skeleton and an
// AnimationState over the bundle's data; Advance moves the state on and applies it to the
// skeleton; PopulateMesh then reads the resulting bones, slots and draw order. Calls that change
// the look mark the vertices dirty, so the mesh is rebuilt from the current pose. The skeleton and
// the state are created and reset together, which is why a check of one is enough before using
// both.
constexpr float DEG = 3.14159265358979f / 180.f;
}

SkeletonGraphic::SkeletonGraphic() {
    raycastTarget = false;
}
SkeletonGraphic::~SkeletonGraphic() = default;

void SkeletonGraphic::SetBundle(std::shared_ptr<SkeletonBundle> bundle) {
    mBundle = std::move(bundle);
    mSkeleton.reset();
    mState.reset();
    texture.reset();
    if (mBundle && mBundle->data) {
        mSkeleton = std::make_unique<Skeleton>(mBundle->data);
        mState = std::make_unique<AnimationState>(mBundle->data);
        // One graphic binds one texture, so the first page is taken here and PopulateMesh skips
        // regions that lie on other pages.
        if (!mBundle->atlas.Pages().empty()) texture = mBundle->atlas.Pages()[0].texture;
        mState->Apply(*mSkeleton);
    }
    SetVerticesDirty();
}

bool SkeletonGraphic::HasAnimation(std::string_view name) const {
    return mBundle && mBundle->data && mBundle->data->FindAnimation(name);
}

std::string SkeletonGraphic::FirstAnimationName() const {
    if (!mBundle || !mBundle->data || mBundle->data->animations.empty()) return {};
    return mBundle->data->animations.front().name;
}

std::string SkeletonGraphic::CurrentAnimationName() const {
    return mState && mState->Current() ? mState->Current()->name : std::string();
}

bool SkeletonGraphic::SetAnimation(std::string_view name, bool loop) {
    if (!mState || !mState->SetAnimation(name, loop)) return false;
    // Posing at once shows the new animation without waiting for the next Update.
    mState->Apply(*mSkeleton);
    SetVerticesDirty();
    return true;
}

void SkeletonGraphic::SetMix(std::string_view from, std::string_view to, float duration) {
    if (mState) mState->SetMix(from, to, duration);
}

void SkeletonGraphic::SetDefaultMix(float duration) {
    if (mState) mState->defaultMix = duration;
}

void SkeletonGraphic::SetSkeletonColor(Color c) {
    if (!mSkeleton) return;
    mSkeleton->color = c;
    SetVerticesDirty();
}

void SkeletonGraphic::SetSkeletonScale(float s) {
    if (!mSkeleton) return;
    mSkeleton->scale = s;
    // PopulateMesh never reads the scale itself, only the bones' world values, so these must be
    // recomputed before the mesh is rebuilt. The colour needs no such step.
    mSkeleton->UpdateWorldTransform();
    SetVerticesDirty();
}

bool SkeletonGraphic::SetSkin(std::string_view name) {
    if (!mSkeleton || !mSkeleton->SetSkin(name)) return false;
    // Attachments are looked up by slot and name while the mesh is built, so a rebuild alone
    // brings in the new skin.
    SetVerticesDirty();
    return true;
}

void SkeletonGraphic::Advance(float dt) {
    if (!mState) return;
    // Time moves before the pose is applied; the other way round, the drawn pose would lag one
    // step behind.
    mState->Update(dt);
    mState->Apply(*mSkeleton);
    SetVerticesDirty();
}

void SkeletonGraphic::Update() {
    Advance(Time::deltaTime());
}

void SkeletonGraphic::PopulateMesh(MeshData& mesh) {
    mesh.Clear();
    if (!mSkeleton || !mBundle) return;
    const SkeletonData& data = mSkeleton->Data();
    const TextureAtlas& atlas = mBundle->atlas;
    Color base = color * mSkeleton->color;
    for (int index : mSkeleton->drawOrder) {
        const auto s = static_cast<size_t>(index);
        const SlotPose& slot = mSkeleton->slots[s];
        const RegionAttachment* att = mSkeleton->GetAttachment(static_cast<int>(s), slot.attachment);
        // An empty slot, or a name that the lookup does not find, simply draws nothing.
        if (!att) continue;
        const AtlasRegion* region = atlas.Find(att->path);
        if (!region) continue;
        if (region->page != 0) {
            if (!mWarnedPages)
                Log::Warn("spine: " + mBundle->name + ": regions on a second atlas page are not drawn");
            mWarnedPages = true;
            continue;
        }
        // Quad corners in bone space: the attachment's box, shrunk to the stripped region.
        float ow = region->originalWidth > 0 ? static_cast<float>(region->originalWidth) : 1.f;
        float oh = region->originalHeight > 0 ? static_cast<float>(region->originalHeight) : 1.f;
        // Bone units per original pixel, with the attachment's scale included. For width 100,
        // original width 200 and scale 1, rsx is 0.5; a stripped region 150 wide at offset 20 then
        // runs from -50 + 10 = -40 to -40 + 75 = 35.
        float rsx = att->width / ow * att->scaleX, rsy = att->height / oh * att->scaleY;
        float lx = -att->width / 2 * att->scaleX + region->offsetX * rsx;
        float ly = -att->height / 2 * att->scaleY + region->offsetY * rsy;
        float lx2 = lx + region->width * rsx, ly2 = ly + region->height * rsy;
        float cs = std::cos(att->rotation * DEG), sn = std::sin(att->rotation * DEG);
        // Scale is already in the corners, so this rotates about the attachment's centre and then
        // moves to its position on the bone.
        auto local = [&](float px, float py) {
            return Vec2{px * cs - py * sn + att->x, px * sn + py * cs + att->y};
        };
        const BonePose& bone = mSkeleton->bones[static_cast<size_t>(data.slots[s].bone)];
        auto world = [&](Vec2 p) {
            return Vec3{bone.a * p.x + bone.b * p.y + bone.worldX, bone.c * p.x + bone.d * p.y + bone.worldY,
                        0};
        };
        Color c = base * slot.color * att->color;
        const float* uv = region->uvs;  // bottom-left, top-left, top-right, bottom-right
        UIVertex bl{world(local(lx, ly)), Vec2{uv[0], uv[1]}, c};
        UIVertex tl{world(local(lx, ly2)), Vec2{uv[2], uv[3]}, c};
        UIVertex tr{world(local(lx2, ly2)), Vec2{uv[4], uv[5]}, c};
        UIVertex br{world(local(lx2, ly)), Vec2{uv[6], uv[7]}, c};
        // AddQuad takes the corners from the top-left on, while the uvs start at the bottom-left;
        // each vertex already carries its own pair, so only the argument order differs.
        mesh.AddQuad(tl, tr, br, bl);
    }
}

}  // namespace Eng
