#include "Modules/DELVAR/Entities/CanceledExecutionInfo.h"

namespace Korvel::Delvar {

CanceledExecutionInfo::CanceledExecutionInfo(const boost::property_tree::ptree& tree)
    : id(tree.get<std::int64_t>("id", 0)), projectId(tree.get<std::int64_t>("projectId", 0)) {}

CanceledExecutionInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("id", id);
    tree.put("projectId", projectId);
    return tree;
}

}  // namespace Korvel::Delvar
