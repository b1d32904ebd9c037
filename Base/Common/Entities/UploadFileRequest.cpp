#include "Base/Common/Entities/UploadFileRequest.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

UploadFileRequest::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("name", name);
    tree.put("fileType", fileType);
    tree.put("forwarded", forwarded);
    return tree;
}

}  // namespace Korvel::Common
