#include "Base/Common/Entities/SendLogsTaskResult.h"

#include "Base/Common/Entities/PropertyTreeJson.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

SendLogsTaskResult::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("taskid", taskId);
    tree.put("status", status);
    tree.put("response", response);
    tree.put("requestid", requestId);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const SendLogsTaskResult& result) { return out << CompactJson(result); }

}  // namespace Korvel::Common
