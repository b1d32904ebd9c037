#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"

namespace Korvel::Common::ConfigurationPtree {

bool ReadTrueFlag(const boost::property_tree::ptree& tree, const std::string& key, bool current) {
    const auto child = tree.get_child_optional(key);
    if (!child) return current;
    const auto value = Convert<bool>(child->data());
    if (!value)
        throw boost::property_tree::ptree_bad_data("conversion of data to type \"bool\" failed (" + key + ")",
                                                   child->data());
    return *value || current;
}

}  // namespace Korvel::Common::ConfigurationPtree
