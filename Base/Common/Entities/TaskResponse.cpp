#include "Base/Common/Entities/TaskResponse.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

TaskResponse::operator boost::property_tree::ptree() const {
    using boost::property_tree::ptree;
    ptree tree;
    tree.put("actionCode", std::to_string(actionCode));
    tree.put("applicationCode", std::to_string(applicationCode));
    if (errorMessage) tree.put("errorMessage", *errorMessage);
    tree.put("guid", guid);
    tree.put("taskStatus", std::to_string(taskStatus));
    if (names) {
        ptree list;
        for (const auto& name : *names) list.push_back({"", ptree(name)});
        tree.add_child(TASK_RESPONSE_NAMES_NAME, list);
    }
    if (values) {
        ptree rows;
        for (const auto& row : *values) {
            ptree cells;
            for (const auto& cell : row) cells.push_back({"", ptree(cell)});
            rows.push_back({"", cells});
        }
        tree.add_child(TASK_RESPONSE_VALUES_NAME, rows);
    }
    return tree;
}

}  // namespace Korvel::Common
