#include "Base/Common/Entities/Configuration/SoftwareIdentificationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

SoftwareIdentificationInfo::SoftwareIdentificationInfo(std::string product, std::string version,
                                                       std::string exeFileName)
    : product(std::move(product)), version(std::move(version)), exeFileName(std::move(exeFileName)) {}

SoftwareIdentificationInfo& SoftwareIdentificationInfo::operator=(const boost::property_tree::ptree& tree) {
    product = GetOr<std::string>(tree, "product", "");
    version = GetOr<std::string>(tree, "version", "");
    exeFileName = GetOr<std::string>(tree, "exeFileName", "");
    return *this;
}

SoftwareIdentificationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("product", product);
    tree.put("version", version);
    tree.put("exeFileName", exeFileName);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const SoftwareIdentificationInfo& software) {
    return out << Serialize(software);
}

}  // namespace Korvel::Common
