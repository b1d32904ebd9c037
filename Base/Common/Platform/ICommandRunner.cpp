#include "Base/Common/Platform/ICommandRunner.h"

#include <atomic>

namespace Korvel::Common::Platform {

namespace {

std::atomic<std::chrono::milliseconds::rep> defaultTimeout{
    std::chrono::milliseconds(ICommandRunner::DEFAULT_TIMEOUT).count()};

}  // namespace

std::chrono::milliseconds ICommandRunner::DefaultTimeout() {
    return std::chrono::milliseconds(defaultTimeout.load(std::memory_order_relaxed));
}

void ICommandRunner::SetDefaultTimeout(std::chrono::milliseconds timeout) {
    if (timeout.count() > 0) defaultTimeout.store(timeout.count(), std::memory_order_relaxed);
}

}  // namespace Korvel::Common::Platform
