#pragma once

#include "Base/Common/Entities/ResponseTypes.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Korvel::Helvio {

/// One remote-control session as the server asked for it and as it is reported back.
struct SessionData {
    bool requiresAuthorization = true;
    /// The consent answer (a ResponseTypes value, or the number the user process sent).
    std::int32_t response = Korvel::Common::RESPONSE_DENIED;
    std::uint32_t requestId = 0;
    /// The screen-sharing password of the session (a secret: never in a text form).
    std::string password;
    /// The server's session token (a secret: never in a text form).
    std::string sessionToken;
    /// The technician's name.
    std::string userName;
    std::int32_t port = 0;
    std::string localIp;

    /// The keys "requiresAuthorization", "response", "requestId", "password", "sessionToken",
    /// "userName", "port", "localIp", in that order.
    operator boost::property_tree::ptree() const;
    /// The log form: requirement, request id, user name and port; no token, no password.
    std::string LogText() const;
};

/// The tree as compact JSON.
std::ostream& operator<<(std::ostream& out, const SessionData& session);

}  // namespace Korvel::Helvio
