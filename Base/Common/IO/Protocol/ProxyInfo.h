#pragma once

#include <string>

namespace Korvel::Common {

/// The credentials a proxy tunnel presents. Deliberately without a print form: the password is
/// never logged or shown.
struct ProxyInfo {
    std::string user;
    std::string password;
};

}  // namespace Korvel::Common
