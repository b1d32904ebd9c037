#pragma once

#include "Modules/DELVAR/DelvarModule.h"

namespace Korvel::Testing {

/// The software-delivery module with its work queue reachable by a test (to block it, or to post a
/// last job and wait for it).
class QueueModule : public Korvel::Delvar::DelvarModule {
public:
    using DelvarModule::DelvarModule;
    using DelvarModule::PostJob;
};

}  // namespace Korvel::Testing
