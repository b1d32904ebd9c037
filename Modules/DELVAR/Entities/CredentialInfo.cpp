#include "Modules/DELVAR/Entities/CredentialInfo.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Delvar {

CredentialInfo::CredentialInfo(const boost::property_tree::ptree& tree)
    : userName(tree.get<std::string>("userName", "")), password(tree.get<std::string>("password", "")) {}

}  // namespace Korvel::Delvar
