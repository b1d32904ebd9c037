#include "Base/Common/Entities/UploadFileResponse.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

UploadFileResponse& UploadFileResponse::operator=(const boost::property_tree::ptree& tree) {
    size = tree.get_optional<std::uint64_t>("size").value_or(0);
    return *this;
}

}  // namespace Korvel::Common
