#include "Base/Common/Platform/IEventQueue.h"

#include <unistd.h>

namespace Korvel::Common::Platform {

namespace {

/// No status bar here: nothing is queued, and a wait sleeps until a signal handler has run.
class PausingEventQueue final : public IEventQueue {
public:
    void DispatchNext(bool wait) override {
        if (wait) ::pause();
    }
};

}  // namespace

std::shared_ptr<IEventQueue> HostEventQueue() {
    static const auto queue = std::make_shared<PausingEventQueue>();
    return queue;
}

}  // namespace Korvel::Common::Platform
