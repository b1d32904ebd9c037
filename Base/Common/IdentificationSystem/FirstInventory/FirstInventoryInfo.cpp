#include "Base/Common/IdentificationSystem/FirstInventory/FirstInventoryInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

namespace {

const std::string PROCESSOR_NAME = "Processor";
const std::string DISK_NAME = "Disk";
const std::string NETWORK_ADAPTER_NAME = "NetworkAdapter";
const std::string MEMORY_NAME = "Memory";
const std::string SETUP_NAME = "Setup";
const std::string DEVICE_NAME = "DeviceName";
const std::string DEVICE_TYPE = "DeviceType";
const std::string DOMAIN_NAME = "Domain";
const std::string AGENT_PROFILE_NAME = "AgentProfile";
const std::string AGENT_VERSION_NAME = "AgentVersion";
const std::string MORE_INFORMATION_NAME = "MoreInformation";

}  // namespace

FirstInventoryInfo::operator boost::property_tree::ptree() const {
    namespace pt = boost::property_tree;
    pt::ptree tree;
    tree.push_back({PROCESSOR_NAME, GetChildArrayFromVector(processors)});
    tree.push_back({DISK_NAME, GetChildArrayFromVector(disks)});
    tree.push_back({NETWORK_ADAPTER_NAME, GetChildArrayFromVector(networkAdapters)});
    tree.push_back({MEMORY_NAME, static_cast<pt::ptree>(memory)});
    tree.push_back({SETUP_NAME, static_cast<pt::ptree>(setup)});
    tree.push_back({DEVICE_NAME, pt::ptree(deviceName)});
    tree.push_back({DEVICE_TYPE, pt::ptree(deviceType)});
    tree.push_back({DOMAIN_NAME, pt::ptree(domain)});
    tree.push_back({AGENT_PROFILE_NAME, pt::ptree(std::to_string(agentProfile))});
    tree.push_back({AGENT_VERSION_NAME, pt::ptree(agentVersion)});
    tree.push_back({MORE_INFORMATION_NAME, pt::ptree(moreInformation)});
    return tree;
}

}  // namespace Korvel::Common
