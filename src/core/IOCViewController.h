// IOCViewController: the base of scene controllers outside the panels (the panorama
// root): the network service is injected when its object is created; its requests keep
// the default key and are not bound.
#pragma once

#include <functional>
#include <memory>

#include "engine/scene/Component.h"
#include "src/core/INetworkService.h"
#include "src/core/MsgNetHttp.h"

namespace Qel {

class IOCViewController : public Eng::Component {
public:
    using Builder = std::function<void(MsgNetHttp&)>;

    std::shared_ptr<INetworkService> NetworkService;  // injected at creation

    std::shared_ptr<MsgNetHttp> Request(int cmd, const Builder& builder);
    void InjectServices();

protected:
    void Awake() override;
};

}  // namespace Qel
