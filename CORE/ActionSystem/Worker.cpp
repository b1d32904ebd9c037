#include "CORE/ActionSystem/Worker.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ThreadPool.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

Worker::Worker(std::weak_ptr<IActionsQueue> actions, std::weak_ptr<IActionsResponseQueue> responses) {
    KLOG_DBG(">>");
    const std::size_t size = PoolSize(Common::Platform::HostFacts().HardwareThreads());
    KLOG_INF(boost::format("About to create thread pool with size of %d") % size);
    _pool = std::make_unique<ThreadPool>(std::move(actions), std::move(responses), size);
    KLOG_DBG("<<");
}

Worker::~Worker() {
    KLOG_DBG("!");
    _pool.reset();
}

void Worker::push(const Common::ModuleAction& action) { _pool->AddAction(action); }

std::weak_ptr<IActionsResponseQueue> Worker::GetResultQueue() const { return _pool->GetResultQueue(); }

}  // namespace Korvel::CORE
