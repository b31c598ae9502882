// UIJigsawPanel: the sliding puzzle of a Jigsaw prop. The prop's first picture is cut
// into 3 x 3 tiles, the bottom-right one becomes the invisible gap, 50 random gap moves
// shuffle the board, and the player slides tiles next to the gap into it. Solving it (or
// skipping it once five minutes have passed) calls ActionDone and closes; the close
// button closes without it. Builds on the image-loading base (UILoadPanel).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "src/core/PanelDataHolder.h"
#include "src/core/panels/UIJigsawPanelData.h"
#include "src/core/shell/UILoadPanel.h"

namespace Eng {
class Button;
class Node;
class Texture;
}  // namespace Eng

namespace Qel {

class UIJigsawPanel : public UILoadPanel {
public:
    static constexpr const char* Name = UIJigsawPanelData::PanelName;
    static constexpr const char* ItemJigsaw = "preitemjigsaw";  // the tile template
    static constexpr int SHUFFLE_MOVES = 50;                    // random gap moves
    static constexpr double ACH_SECONDS = 180;                  // solved sooner: the achievement
    static constexpr double SKIP_SECONDS = 300;                 // later: the skip button
    static constexpr float TILE_CD = 0.2f;                      // a tile's click cool-down
    static constexpr float GAP_FADE = 0.5f;                     // the gap filling in when solved
    static inline const std::string ACH_KEY = "JigsawTalent";
    static inline const std::string NO_PICTURE = "获取资源错误，请检查文件完整性";
    static inline const std::string SKIP_ASK = "是否直接跳过拼图？";
    static inline const std::string SKIP_BUTTON = "跳过";
    static inline const std::string GAP_NAME = "8";  // the bottom-right tile's home index

    int m_iMinPicRowCount = 3;     // tile rows
    int m_iMinPicColumnCount = 3;  // tile columns
    int m_iMinWidth = 0;           // tile width in pixels
    int m_iMinHeight = 0;          // tile height in pixels
    double mStartTime = 0;         // real time the panel was initialised

    std::shared_ptr<Eng::Texture> m_texPlayer;  // the whole picture
    // The tiles by [column][row counted from the bottom].
    std::array<std::array<std::shared_ptr<Eng::Texture>, 3>, 3> m_texPlayers;
    // The tiles in board order (named by home index, shuffled).
    std::vector<std::shared_ptr<Eng::Texture>> mSprites;

    Eng::Button* mBtnClose = nullptr;  // closes without ActionDone
    Eng::Button* mBtnJump = nullptr;   // skip, shown after five minutes
    Eng::Node* PanelGrid = nullptr;    // the grid whose cells hold the tiles

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    // Cuts `picture` into the tile grid (m_texPlayers) and lists the tiles in reading order.
    void SplitTexture(const std::shared_ptr<Eng::Texture>& picture);
    // The tile of column i and row j (from the bottom) as a new texture.
    std::shared_ptr<Eng::Texture> DePackTexture(int i, int j);
    // Names the tiles by their index and shuffles them by random gap moves.
    static void RandomArray(std::vector<std::shared_ptr<Eng::Texture>>& sprites);
    // One tile button per texture under PanelGrid, in array order.
    void CreateImages();
    // A click on a tile: slides it into the gap when it is the gap's neighbour.
    void ClickReplace(Eng::Node* obj);
    // Solved when every tile's name is its place in the grid.
    void CalcResult();
    void FinishGame();
    void ShowJumpPopup();

    UIJigsawPanelData& mData() { return mDataHolder.Get(); }

private:
    void OnPictures(const Textures& textures);
    PanelDataHolder<UIJigsawPanelData> mDataHolder;  // the opener's data
    bool mFinished = false;                          // FinishGame ran
};

}  // namespace Qel
