// ResMgr: live-asset table and the per-frame queue of load routines.
#include "src/res/framework/ResMgr.h"

#include "engine/app/App.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResFactory.h"

namespace Qel {

ResMgr& ResMgr::Instance() {
    // Never destroyed: loaders held by other singletons release into it at exit.
    static ResMgr* mgr = new ResMgr();
    return *mgr;
}

std::shared_ptr<Res> ResMgr::GetRes(const std::string& name, bool createNew) {
    auto it = mTable.find(name);
    if (it != mTable.end()) return it->second;
    if (!createNew) return nullptr;
    std::shared_ptr<Res> res = ResFactory::Create(name);
    if (res) mTable[name] = res;
    return res;
}

void ResMgr::PushLoadTask(std::shared_ptr<Res> res) {
    if (!res) return;
    mQueue.push_back(std::move(res));
    if (mInUpdate) StartQueued();
}

void ResMgr::Update() {
    mInUpdate = true;
    StartQueued();
    mInUpdate = false;
}

void ResMgr::StartQueued() {
    while (mRunning < MAX_CONCURRENT_LOADS && !mQueue.empty()) {
        std::shared_ptr<Res> res = std::move(mQueue.front());
        mQueue.pop_front();
        ++mRunning;
        // The finish callback may come at once (a synchronous kind) or in a later frame.
        auto done = std::make_shared<bool>(false);
        res->DoLoadAsync([this, done] {
            if (*done) return;
            *done = true;
            --mRunning;
        });
    }
}

void ResMgr::AttachTo(Eng::App& app) {
    app.AddFrameHook(Eng::FramePhase::ResourceCompletions, [] { ResMgr::Instance().Update(); });
}

void ResMgr::OnResReleased(Res& res) {
    auto it = mTable.find(res.AssetName());
    if (it == mTable.end() || it->second.get() != &res) return;
    std::shared_ptr<Res> keep = std::move(it->second);
    mTable.erase(it);
    keep->Recycle2Cache();
}

void ResMgr::UnloadUnusedAssets() {
    // Objects whose count went to 0 are already gone from the table; assets that were
    // added but never referenced are dropped here.
    for (auto it = mTable.begin(); it != mTable.end();) {
        if (it->second->RefCount() <= 0) {
            std::shared_ptr<Res> keep = std::move(it->second);
            it = mTable.erase(it);
            keep->Recycle2Cache();
        } else {
            ++it;
        }
    }
}

void ResMgr::ResetForTests() {
    mTable.clear();
    mQueue.clear();
    mRunning = 0;
}

}  // namespace Qel
