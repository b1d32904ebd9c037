#pragma once

#include "Base/Common/IO/HTTP/HttpServerTypes.h"

#include <optional>

namespace Korvel::Common::IO::HTTP {

/// Finds the handler of a request in a route table (exact target first, then the patterns).
class HttpRouter {
public:
    /// The handler, or none after setting a 400 (unknown method) or 404 (no path) response.
    static const RouteHandler* GetHttpHandler(const RouteTable& routes, const HttpRequest& request,
                                              HttpResponse& response, std::vector<PathArgument>& arguments);
    /// Whether `target` matches `pattern`; fills `arguments` with the placeholders' values.
    static bool GetHttpPathArguments(const std::string& pattern, const std::string& target,
                                     std::vector<PathArgument>& arguments);
};

}  // namespace Korvel::Common::IO::HTTP
