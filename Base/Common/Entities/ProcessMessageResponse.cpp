#include "Base/Common/Entities/ProcessMessageResponse.h"

#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

ProcessMessageResponse& ProcessMessageResponse::operator=(const boost::property_tree::ptree& tree) {
    result = tree.get_optional<std::uint32_t>("result").value_or(0xFFFFFFFFu);
    const auto text = tree.get_optional<std::string>("message");
    message = text ? WxStringFromStdString(Base64Decode(*text)) : wxString();
    return *this;
}

}  // namespace Korvel::Common
