#include "Base/Common/Mac/VerifyAgent.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common {

bool VerifyAgent::Verify() const {
    std::error_code error;
    return std::filesystem::exists(Platform::SystemPath(WORKSTATION_APPLICATION_PATH), error);
}

}  // namespace Korvel::Common
