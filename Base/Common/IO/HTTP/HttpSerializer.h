#pragma once

#include "Base/Common/IO/HTTP/BodyContentType.h"
#include "Base/Common/IO/HTTP/HttpServerTypes.h"

#include <boost/property_tree/ptree.hpp>

#include <string>

namespace Korvel::Common::IO::HTTP {

/// Converts between property trees and JSON or XML bodies.
class HttpSerializer {
public:
    /// The tree as pretty JSON (every leaf a string) or as XML ("utf-8", no indent).
    static std::string SerializeContent(const boost::property_tree::ptree& tree, BodyContentType type);
    /// Parses the request body; a malformed body throws the reader's parse error.
    static boost::property_tree::ptree ReadContent(const HttpRequest& message, BodyContentType type);
    /// Assigns the parsed tree to `object`.
    template <typename T>
    static void DeserializeContent(const HttpRequest& message, T& object, BodyContentType type) {
        object = ReadContent(message, type);
    }
};

}  // namespace Korvel::Common::IO::HTTP
