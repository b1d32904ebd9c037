#include "Base/Common/Util/AgentVersion.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <map>

namespace {

constexpr int VERSION_MAJOR = 9;
constexpr int VERSION_MINOR = 25;
constexpr int VERSION_BUILD = 2;
constexpr int VERSION_REVISION = 2;

}  // namespace

std::string GetModuleName(unsigned productCode) {
    static const std::map<unsigned, std::string> words{{0, "Agent"},    {1, "TABULO"},  {6, "METERIX"}, {8, "DELVAR"},
                                                       {28, "PATCHRO"}, {30, "HELVIO"}, {31, "VOLTARO"}};
    if (const auto found = words.find(productCode); found != words.end()) return found->second;
    KLOG_ERR(boost::format("Unable to find name for module %d") % productCode);
    return {};
}

std::string GetAgentVersion() {
    return std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." + std::to_string(VERSION_BUILD) +
           "." + std::to_string(VERSION_REVISION);
}

bool CompareAgentMajorVersion(double& version) {
    if (version == VERSION_MAJOR + VERSION_MINOR / 10.0) return true;
    KLOG_DBG("Not a valid version");
    return false;
}
