// PanelSpine: placing, lighting, animating and removing the role portraits.
#include "src/reading/PanelSpine.h"

#include <algorithm>
#include <functional>

#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"
#include "src/core/JLog.h"
#include "src/reading/ReadTweens.h"
#include "src/reading/eReadingState.h"

namespace Qel {

namespace {
// Keeps one portrait per role in mRoleMap and brings the set in line with each text item.
// ShowSpine removes portraits that leave, then either hands a single record with an effect to
// ShowSkeletonEffect or gives every portrait a place, light, scale and animation. GetRoleSpine
// finds or builds the portrait. Most animation changes wait in mPending until Update plays them in
// a later frame, while SetSpineStopSay switches at once. SequeneID names the running effect, and
// each role has its own id for scale tweens.
constexpr const char* TAG = "PanelSpine";
// Invisible white: a new portrait starts with it and a leaving one fades to it.
constexpr Eng::Color CLEAR_WHITE{1, 1, 1, 0};
constexpr Eng::Color LIT{1, 1, 1, 1};
// Alpha stays 1, so a dimmed portrait gets darker but not see-through.
constexpr Eng::Color DIMMED{PanelSpine::DIM_LIGHT, PanelSpine::DIM_LIGHT, PanelSpine::DIM_LIGHT, 1};

bool Fast() {
    return ReadingState::mReadState == eReadingState::Fast;
}

// Role 7 gives "PanelSpine.scale.7", so killing one portrait's scaling leaves the others running.
std::string ScaleTweenId(int roleId) {
    return "PanelSpine.scale." + std::to_string(roleId);
}

Eng::TweenPtr ScaleTo(Eng::Node* node, float scale, float duration) {
    return ReadTweens::ScaleTo(node, Eng::Vec3{scale, scale, 1}, duration);
}

Eng::TweenPtr MoveTo(Eng::Node* node, Eng::Vec2 to, float duration) {
    return ReadTweens::MoveTo(node, to, duration);
}

// Animates one coordinate and reads the other afresh on each step, so a change to it from
// elsewhere is kept. `to` is the final coordinate, not an offset. The link ends the tween together
// with the node.
Eng::TweenPtr MoveAxis(Eng::Node* node, bool xAxis, float to, float duration) {
    Eng::Ref<Eng::Node> n(node);
    return Eng::Tween::To(
               [n, xAxis] {
                   if (!n) return 0.0f;
                   const Eng::Vec2 p = n->Transform().AnchoredPosition();
                   return xAxis ? p.x : p.y;
               },
               [n, xAxis](float v) {
                   if (!n) return;
                   Eng::Vec2 p = n->Transform().AnchoredPosition();
                   (xAxis ? p.x : p.y) = v;
                   n->Transform().SetAnchoredPosition(p);
               },
               to, duration)
        ->SetLink(node->LifeToken());
}

}  // namespace

void PanelSpine::Awake() {
    UIElementExt::Awake();
    // The mask keeps the low 31 bits of the hash, so the id fits an int and is not negative.
    SequeneID = static_cast<int>(std::hash<const void*>{}(this) & 0x7FFFFFFF);
}

void PanelSpine::OnDestroy() {
    mPending.clear();
    UIElementExt::OnDestroy();
}

RoleSpine* PanelSpine::FindRole(int roleId) {
    auto it = mRoleMap.find(roleId);
    return it == mRoleMap.end() ? nullptr : &it->second;
}

// The right place mirrors the left one around 0; centre and no place both give 0.
float PanelSpine::PlaceX(eRoleDirection place) {
    switch (place) {
        case eRoleDirection::TYPE_LEFT:
            return PLACE_X;
        case eRoleDirection::TYPE_RIGHT:
            return -PLACE_X;
        default:
            return 0;
    }
}

void PanelSpine::ShowSpine(std::shared_ptr<JConInfo> item) {
    std::vector<std::shared_ptr<JRoleDataInfo>> list;
    int say = 0;
    if (item && item->roledata) {
        // A filled `to` list decides who is on stage; without one the speaker stands alone. The
        // speaker's id is passed on separately and is 0 when nobody speaks.
        if (!item->roledata->to.empty())
            list = item->roledata->to;
        else if (item->roledata->say)
            list.push_back(item->roledata->say);
        if (item->roledata->say) say = item->roledata->say->roleid;
    }
    // The list overload reads each record without a null check, so nulls must be gone by here.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    // SetSpineAnimation reads this later: a talking animation needs a voice as well as a speaker.
    hasVoice = item && !item->voices.empty();
    ShowSpine(std::move(list), say);
}

void PanelSpine::ShowSpine(std::vector<std::shared_ptr<JRoleDataInfo>> list, int sayRoleID) {
    // Must come before the empty check, since an empty list still has to clear the portraits on
    // stage.
    RemoveNoExist(list);
    if (list.empty()) return;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return r->typeid_ == -1; }),
               list.end());

    if (list.size() == 1) {
        const auto& rec = list.front();
        RoleSpine* spine = FindRole(rec->roleid);
        const int showtype = static_cast<int>(rec->showtype);
        // The same role with a plain record while an effect runs: nothing is touched, not even its
        // animation.
        if (spine && spine->RoleInfo && spine->RoleInfo->roleid == rec->roleid &&
            Eng::TweenManager::IsTweening(SequeneID) && showtype < 1)
            return;  // the running effect is left undisturbed
        if (showtype > 0) {
            ShowSkeletonEffect(rec, sayRoleID, spine);
            return;
        }
        // Laying the portrait out again would undo the scale and position the effect gave it.
        if (spine && spine->HasEffect) return;  // the portrait keeps its effect pose
    }

    // The old effect would otherwise go on scaling and moving a portrait that is now being placed.
    Eng::TweenManager::Kill(SequeneID);
    std::map<eRoleDirection, bool> taken{{eRoleDirection::TYPE_LEFT, false},
                                         {eRoleDirection::TYPE_CENTER, false},
                                         {eRoleDirection::TYPE_RIGHT, false}};
    // Runs parallel to `list`. These pointers are held while GetRoleSpine adds entries, so
    // mRoleMap must be a container that keeps its elements in place on insertion.
    std::vector<RoleSpine*> spines(list.size(), nullptr);
    // Backwards, so that erasing index i does not shift the entries still to be visited. Both
    // vectors drop the same index to stay parallel.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        RoleSpine* spine = GetRoleSpine(*list[static_cast<size_t>(i)]);
        if (!spine) {
            list.erase(list.begin() + i);
            spines.erase(spines.begin() + i);
            continue;
        }
        spines[static_cast<size_t>(i)] = spine;
        // Places already held are marked before any are handed out, so a newcomer early in the
        // list does not take the place of a portrait further down.
        if (static_cast<int>(spine->Position) > 0) taken[spine->Position] = true;
    }

    // Counted after the drops: three records of which one has no skeleton are laid out as a pair.
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        RoleSpine& spine = *spines[static_cast<size_t>(i)];
        const auto& rec = list[static_cast<size_t>(i)];
        const eRoleDirection p = GetPosition(i, n, taken, spine.Position);
        if (p != spine.Position)
            spine.Node->Transform().SetAnchoredPosition(Eng::Vec2{PlaceX(p), DEFAULT_OFFSET_Y});
        spine.Position = p;
        taken[p] = true;

        const bool isSay = rec->roleid == sayRoleID;
        // A single portrait is lit even when it is not the speaker. In a group where the speaker
        // is not on stage, all are dimmed.
        const bool lit = n == 1 || isSay;
        spine.Skeleton->SetSkeletonColor(lit ? LIT : DIMMED);
        const float scale = lit ? DEFAULT_SCALE : DIM_SCALE;
        if (spine.Node->Transform().LocalScale().x != scale) {
            // The role's earlier scaling must stop first, or two tweens would pull the same node
            // towards different sizes.
            Eng::TweenManager::Kill(ScaleTweenId(spine.RoleId));
            if (Fast())
                spine.Node->Transform().SetLocalScale(Eng::Vec3{scale, scale, 1});
            else
                ScaleTo(spine.Node, scale, SCALE_DURATION)->SetId(ScaleTweenId(spine.RoleId));
        }
        SetSpineAnimation(spine, rec->emoji, isSay);
        spine.RoleInfo = rec;
    }
}

// Alone means centre. In a pair, a portrait at a side stays and the others take left first, then
// right: if A stood in the centre and B joins, A moves left and B goes right. In larger groups a
// placed portrait stays, and three new ones get left, centre, right in list order. The index
// argument is not used.
eRoleDirection PanelSpine::GetPosition(int, int count, const std::map<eRoleDirection, bool>& taken,
                                       eRoleDirection current) {
    auto isTaken = [&taken](eRoleDirection d) {
        auto it = taken.find(d);
        return it != taken.end() && it->second;
    };
    if (count == 1) return eRoleDirection::TYPE_CENTER;
    if (count == 2) {
        if (current == eRoleDirection::TYPE_LEFT || current == eRoleDirection::TYPE_RIGHT) return current;
        return isTaken(eRoleDirection::TYPE_LEFT) ? eRoleDirection::TYPE_RIGHT : eRoleDirection::TYPE_LEFT;
    }
    if (static_cast<int>(current) > 0) return current;
    if (!isTaken(eRoleDirection::TYPE_LEFT)) return eRoleDirection::TYPE_LEFT;
    if (isTaken(eRoleDirection::TYPE_CENTER)) return eRoleDirection::TYPE_RIGHT;
    return eRoleDirection::TYPE_CENTER;
}

void PanelSpine::RemoveNoExist(const std::vector<std::shared_ptr<JRoleDataInfo>>& list) {
    for (auto it = mRoleMap.begin(); it != mRoleMap.end();) {
        RoleSpine& spine = it->second;
        auto rec = std::find_if(list.begin(), list.end(),
                                [&spine](const auto& r) { return r->roleid == spine.RoleId; });
        // A record with typeid_ -1 counts as leaving, the same as having no record.
        const bool leaves = rec == list.end() || (*rec)->typeid_ == -1;
        if (!leaves || spine.Position == eRoleDirection::TYPE_NONE) {
            ++it;
            continue;
        }
        // In normal reading the centre portrait fades out and is destroyed at the end; side
        // portraits, and all in Fast reading, go at once.
        if (!Fast() && spine.Position == eRoleDirection::TYPE_CENTER && spine.Node) {
            Eng::Ref<Eng::SkeletonGraphic> g(spine.Skeleton);
            Eng::Ref<Eng::Node> node(spine.Node);
            Eng::Tween::To([g] { return g && g->GetSkeleton() ? g->GetSkeleton()->color : CLEAR_WHITE; },
                           [g](Eng::Color c) {
                               if (g) g->SetSkeletonColor(c);
                           },
                           CLEAR_WHITE, DEFAULT_OUT_DURATION)
                ->SetLink(spine.Node->LifeToken())
                ->OnComplete([node] {
                    if (node) node->Destroy();
                });
        } else {
            DestroyPortrait(spine);
        }
        // The entry goes at once even while the node still fades. The fade holds its own Refs and
        // not the entry, so a role that returns meanwhile gets a new portrait.
        it = mRoleMap.erase(it);
    }
}

// Returns the portrait on stage if the role has one, without looking at the record's path again.
// Otherwise it builds one; null means no bundle or an invalid skeleton, and then nothing has been
// added to the map.
RoleSpine* PanelSpine::GetRoleSpine(const JRoleDataInfo& info) {
    if (RoleSpine* found = FindRole(info.roleid)) return found;
    const std::string path = info.SpinePath();
    std::shared_ptr<void> bundle = info.FuncTargetSpine ? info.FuncTargetSpine(path) : nullptr;
    if (!bundle) {
        JLog::W("立绘TargetObj为空，角色Obj的key：" + path, TAG);
        return nullptr;
    }
    Eng::Node* node = Eng::Node::Create("spine_" + std::to_string(info.roleid), this->node());
    auto* graphic = node->AddComponent<Eng::SkeletonGraphic>();
    graphic->raycastTarget = false;
    // The cast from void is unchecked, so FuncTargetSpine must deliver a SkeletonBundle.
    graphic->SetBundle(std::static_pointer_cast<Eng::SkeletonBundle>(bundle));
    if (!graphic->IsValid()) {
        JLog::E("骨骼对象为空,跳过", TAG);
        node->Destroy();
        return nullptr;
    }
    // Stays invisible until the caller sets the lit or dimmed colour, so it does not show before
    // it is set up.
    graphic->SetSkeletonColor(CLEAR_WHITE);
    node->Transform().SetLocalScale(Eng::Vec3{DEFAULT_SCALE, DEFAULT_SCALE, 1});
    node->Transform().SetAnchoredPosition(
        Eng::Vec2{node->Transform().AnchoredPosition().x, DEFAULT_OFFSET_Y});
    RoleSpine& spine = mRoleMap[info.roleid];
    spine = RoleSpine{};
    spine.RoleId = info.roleid;
    spine.Node = node;
    spine.Skeleton = graphic;
    return &spine;
}

void PanelSpine::SetSpineAnimation(RoleSpine& spine, const std::string& emoji, bool isSay) {
    Eng::SkeletonGraphic* g = spine.Skeleton;
    if (!g || !g->IsValid()) return;
    // Tried in order: the base name plus TALK for a voiced speaker, the base name, then the
    // skeleton's first animation. An empty emoji uses STAND as the base name.
    const std::string base = emoji.empty() ? STAND : emoji;
    std::string chosen;
    if (isSay && hasVoice && g->HasAnimation(base + TALK)) chosen = base + TALK;
    if (chosen.empty() && g->HasAnimation(base)) chosen = base;
    if (chosen.empty()) chosen = g->FirstAnimationName();
    if (chosen.empty()) {
        JLog::E("这个立绘" + std::to_string(spine.RoleId) + "木有表情，请查看文件时间损坏", TAG);
        return;
    }
    const std::string playing = g->CurrentAnimationName();
    if (!playing.empty() && chosen.find(playing) != std::string::npos) return;
    // The blend between the two animations is registered before the switch, which follows in a
    // later frame.
    if (!playing.empty()) g->SetMix(playing, chosen, MIX_DURATION);
    PlayNextFrame(spine.RoleId, chosen);
}

// Keeps one request per role: a second one in the same frame replaces the first, so the last
// chosen animation plays.
void PanelSpine::PlayNextFrame(int roleId, const std::string& anim) {
    mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                                  [roleId](const auto& p) { return p.roleId == roleId; }),
                   mPending.end());
    mPending.push_back(PendingPlay{roleId, anim, Eng::Time::frameSerial()});
}

void PanelSpine::Update() {
    if (mPending.empty()) return;
    const uint64_t now = Eng::Time::frameSerial();
    std::vector<PendingPlay> due;
    for (auto it = mPending.begin(); it != mPending.end();) {
        // A request made in frame 100 is not due in that frame; it plays in the first Update from
        // frame 101 on.
        if (it->frame < now) {
            due.push_back(*it);
            it = mPending.erase(it);
        } else {
            ++it;
        }
    }
    // The role is looked up again by id, because its portrait may have been removed since the
    // request.
    for (const PendingPlay& p : due)
        if (RoleSpine* spine = FindRole(p.roleId); spine && spine->Skeleton)
            spine->Skeleton->SetAnimation(p.anim, true);
}

// Puts the speaker back to the plain emoji animation when the talking ends. An id of 0 or less
// means there is no speaker.
void PanelSpine::SetSpineStopSay(int sayRoleID, const std::string& emoji) {
    if (sayRoleID <= 0 || emoji.empty()) return;
    RoleSpine* spine = FindRole(sayRoleID);
    if (!spine || !spine->Skeleton || !spine->Skeleton->HasAnimation(emoji)) return;
    const std::string playing = spine->Skeleton->CurrentAnimationName();
    // Setting the same animation again would restart its loop.
    if (playing == emoji) return;
    if (!playing.empty()) spine->Skeleton->SetMix(playing, emoji, MIX_DURATION);
    if (!spine->Skeleton->SetAnimation(emoji, true)) JLog::E("立绘动画切换失败:" + emoji, TAG);
}

void PanelSpine::ShowSkeletonEffect(std::shared_ptr<JRoleDataInfo> info, int sayRoleID,
                                    RoleSpine* roleSpine) {
    RoleSpine* spine = roleSpine ? roleSpine : GetRoleSpine(*info);
    if (!spine) return;
    // An initrate of 0.5 starts the portrait at half of DEFAULT_SCALE; 0 or less leaves its scale
    // as it is.
    if (info->initrate > 0)
        spine->Node->Transform().SetLocalScale(
            Eng::Vec3{info->initrate * DEFAULT_SCALE, info->initrate * DEFAULT_SCALE, 1});
    spine->Skeleton->SetSkeletonColor(LIT);
    SetSpineAnimation(*spine, info->emoji, info->roleid == sayRoleID);
    spine->RoleInfo = info;
    // Recorded as centre, so RemoveNoExist fades this portrait out when it leaves in normal
    // reading.
    spine->Position = eRoleDirection::TYPE_CENTER;

    Eng::TweenManager::Kill(SequeneID);
    // Without a duration the portrait is lit and animated but gets no effect, and HasEffect is
    // left as it was.
    if (info->time <= 0) return;
    const int showtype = static_cast<int>(info->showtype);
    if (showtype == 1 || showtype == 2) {
        // Scale and position change together over the record's time; a rate of 1.5 ends at 1.5 x
        // DEFAULT_SCALE.
        const float s = info->rate * DEFAULT_SCALE;
        Eng::Tween::Sequence()
            ->Append(ScaleTo(spine->Node, s, info->time))
            ->Join(MoveTo(spine->Node,
                          Eng::Vec2{static_cast<float>(info->foucsX()), static_cast<float>(info->foucsY())},
                          info->time))
            ->SetLink(spine->Node->LifeToken())
            ->SetId(SequeneID);
    } else if (showtype == 3) {
        if (info->distance == 0) {
            JLog::E("立绘移动距离为0", TAG);
            return;
        }
        const int axis = static_cast<int>(info->moveto);
        // moveto 1 and 2 move along x, 3 and 4 along y. The distance is the coordinate to end at:
        // moveto 1 with distance -200 ends at x -200 from any start.
        const bool xAxis = axis == 1 || axis == 2;
        if (xAxis || axis == 3 || axis == 4)
            Eng::Tween::Sequence()
                ->Append(MoveAxis(spine->Node, xAxis, static_cast<float>(info->distance), info->time)
                             ->SetEase(Eng::Ease::Linear))
                ->SetEase(Eng::Ease::Linear)
                ->SetLink(spine->Node->LifeToken())
                ->SetId(SequeneID);
    } else {
        return;
    }
    // Tells ShowSpine to leave this portrait's pose alone when the role appears alone with a plain
    // record.
    spine->HasEffect = true;
}

// Clears the pointers so the entry no longer refers to the destroyed node. Erasing the entry is
// left to the caller.
void PanelSpine::DestroyPortrait(RoleSpine& spine) {
    if (spine.Node) spine.Node->Destroy();
    spine.Node = nullptr;
    spine.Skeleton = nullptr;
}

// Clears the stage at once, with no fade and whatever place a portrait has. Waiting animation
// requests go too, so none reaches a portrait built later for the same role.
void PanelSpine::RemoveAllSpine() {
    for (auto& [id, spine] : mRoleMap) DestroyPortrait(spine);
    mRoleMap.clear();
    mPending.clear();
}

}  // namespace Qel
