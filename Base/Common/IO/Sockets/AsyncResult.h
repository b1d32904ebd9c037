#pragma once

#include <boost/system/error_code.hpp>

namespace Korvel::Common {

/// Completion record of an asynchronous socket or stream call.
struct AsyncResult {
    bool success = false;
    boost::system::error_code error;
};

}  // namespace Korvel::Common
