// PanelSpine: the role portraits of the reading panel. For each item the walk hands over,
// it decides which roles stay, leave and enter, where each stands (left, centre, right),
// which one is lit as the speaker, which expression each plays, and runs the optional
// portrait effects (zoom with a move, or a slide). A portrait is a child node holding an
// Eng::SkeletonGraphic made from the bundle the role's FuncTargetSpine returns.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/core/UIElementExt.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Node;
class SkeletonGraphic;
}  // namespace Eng

namespace Qel {

// Where a portrait stands; 0 means not yet placed.
enum class eRoleDirection : int { TYPE_NONE = 0, TYPE_LEFT = 1, TYPE_CENTER = 2, TYPE_RIGHT = 3 };

// One portrait on stage.
struct RoleSpine {
    int RoleId = 0;                            // the role
    std::shared_ptr<JRoleDataInfo> RoleInfo;   // stage record it last showed (null when new)
    Eng::Node* Node = nullptr;                 // the portrait's node under the layer
    Eng::SkeletonGraphic* Skeleton = nullptr;  // its skeletal graphic
    eRoleDirection Position = eRoleDirection::TYPE_NONE;
    std::optional<bool> Showing;  // carried, not read
    bool HasEffect = false;       // a portrait effect was started on it
};

class PanelSpine : public UIElementExt {
public:
    static constexpr const char* Name = "PanelSpine";  // component and view name
    static constexpr float MIX_DURATION = 0.5f;        // cross-fade between animations
    static constexpr float DEFAULT_SCALE = 1.6f;       // a lit portrait's scale
    static constexpr float DIM_SCALE = 1.55f;          // a portrait beside the speaker
    static constexpr float DIM_LIGHT = 0.4f;           // its colour
    static constexpr float DEFAULT_OFFSET_Y = -100.0f;
    static constexpr float DEFAULT_OUT_DURATION = 0.0f;  // fade of a leaving centre portrait
    static constexpr float SCALE_DURATION = 0.2f;        // a changed scale is tweened this long
    static constexpr float PLACE_X = 400.0f;             // left stands at +400, right at -400
    static constexpr const char* STAND = "emoji_stand";  // the expression of an empty emoji
    static constexpr const char* TALK = "_talk";         // suffix of the speaking variant

    // Id of the portrait effect tweens (set from the first layer made).
    static inline int SequeneID = 0;

    // Shows the item's roles (the speaker is roledata.say).
    virtual void ShowSpine(std::shared_ptr<JConInfo> item);
    // Lays out `infos` with `sayRoleID` lit (0: no speaker).
    void ShowSpine(std::vector<std::shared_ptr<JRoleDataInfo>> infos, int sayRoleID);
    // The speaker's voice has ended: return its portrait to `emoji`.
    virtual void SetSpineStopSay(int sayRoleID, const std::string& emoji);
    // Destroys every portrait.
    virtual void RemoveAllSpine();

    // Removes the portraits whose role is not in `list` (or is there with typeid -1).
    void RemoveNoExist(const std::vector<std::shared_ptr<JRoleDataInfo>>& list);
    // The portrait of `info`'s role, made from its bundle when it is not on stage; null
    // when there is no loaded, valid bundle.
    RoleSpine* GetRoleSpine(const JRoleDataInfo& info);
    // Plays `emoji` (the "_talk" variant for a speaker with voices when it exists).
    void SetSpineAnimation(RoleSpine& spine, const std::string& emoji, bool isSay);
    // The zoom (showtype 1, 2) or slide (3) of a lone role.
    void ShowSkeletonEffect(std::shared_ptr<JRoleDataInfo> info, int sayRoleID, RoleSpine* roleSpine);

    // The new place of a role among `count` on stage.
    static eRoleDirection GetPosition(int index, int count, const std::map<eRoleDirection, bool>& taken,
                                      eRoleDirection current);
    // The anchored x of a place.
    static float PlaceX(eRoleDirection place);

    // The portraits on stage by role id.
    const std::map<int, RoleSpine>& Roles() const { return mRoleMap; }
    RoleSpine* FindRole(int roleId);
    bool HasVoice() const { return hasVoice; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct PendingPlay {
        int roleId;        // portrait to play on
        std::string anim;  // animation
        uint64_t frame;    // frame it was asked in; plays on a later one
    };
    void PlayNextFrame(int roleId, const std::string& anim);
    void DestroyPortrait(RoleSpine& spine);

    std::map<int, RoleSpine> mRoleMap;  // the portraits on stage
    bool hasVoice = false;              // the current item has voices
    std::vector<PendingPlay> mPending;  // animations to start on the next frame
};

}  // namespace Qel
