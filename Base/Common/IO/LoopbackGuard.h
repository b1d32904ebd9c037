#pragma once

#include <string_view>

namespace Korvel::Common::IO {

/// True when `host` is "localhost" (any letter case) or a literal address in 127.0.0.0/8 or ::1;
/// an IPv6 literal may keep its brackets. Nothing is resolved.
bool IsLoopbackDestination(std::string_view host);

/// Every client of the agent calls this before it resolves or connects to `host`. A build with test
/// hooks refuses any destination but loopback: one ERR line, then boost::system::system_error
/// (permission denied). A product build lets every destination through.
void GuardDestination(std::string_view host);

}  // namespace Korvel::Common::IO
