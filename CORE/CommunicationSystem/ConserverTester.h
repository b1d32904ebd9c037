#pragma once

#include "Base/Common/Communication/TimedMutexInfo.h"

#include <memory>
#include <string>

namespace Korvel::CORE {

/// The core's liveness test of a node URL: GET "<url>/CommunicationNodeV2/Test" under the pacing
/// lock, alive on status 200 whatever the body.
class ConserverTester {
public:
    /// With the process-wide HTTP pacing lock.
    ConserverTester();
    explicit ConserverTester(std::shared_ptr<Common::TimedMutexInfo> pacing);

    /// The URL trimmed and without trailing "/"; true when the test endpoint answered 200.
    bool Test(const std::string& url);

private:
    std::shared_ptr<Common::TimedMutexInfo> _pacing;
};

}  // namespace Korvel::CORE
