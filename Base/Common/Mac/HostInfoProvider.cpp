#include "Base/Common/Mac/HostInfoProvider.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common {

std::string HostInfoProvider::GetHostName() {
    std::string name = Platform::CommandRunner().RunShell("scutil --get ComputerName").output;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (name.empty()) name = RemoveDomainString(Platform::HostFacts().NodeName());
    return name;
}

std::string HostInfoProvider::RemoveDomainString(std::string name) {
    if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

}  // namespace Korvel::Common
