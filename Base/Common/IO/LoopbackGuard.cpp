#include "Base/Common/IO/LoopbackGuard.h"

#include "Base/Common/Util/Logger.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <arpa/inet.h>

#include <cstdint>
#include <string>

namespace Korvel::Common::IO {

bool IsLoopbackDestination(std::string_view host) {
    if (boost::algorithm::iequals(host, "localhost")) return true;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // Only the strict literal forms count: "127.1" or a number would be read by the resolver,
    // and whatever the resolver reads is not decided here.
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127u;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

void GuardDestination([[maybe_unused]] std::string_view host) {
#ifdef KORVEL_TEST_HOOKS
    if (IsLoopbackDestination(host)) return;
    const std::string message = "Destination " + std::string(host) + " refused: test builds connect to loopback only";
    KLOG_ERR(message);
    throw boost::system::system_error(boost::system::errc::make_error_code(boost::system::errc::permission_denied),
                                      message);
#endif
}

}  // namespace Korvel::Common::IO
