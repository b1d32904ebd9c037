#pragma once

#include "Base/Common/IO/Sockets/AsyncResult.h"

#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <mutex>

namespace Korvel::Common::IO {

/// The part of a socket's shared state that asynchronous completions go through: they may run
/// after the socket object is gone, so they reach it only through `owner`, which the socket's
/// destructor clears first. The callback of a gone socket is dropped.
template <typename Owner>
struct CompletionGate {
    std::atomic<bool> alive{false};
    std::recursive_mutex ownerMutex;
    Owner* owner = nullptr;

    void Attach(Owner* socket) {
        std::lock_guard<std::recursive_mutex> lock(ownerMutex);
        owner = socket;
    }

    /// The error rule of every call: end of file clears the alive flag; outside an asynchronous
    /// completion any error is thrown as boost::system::system_error.
    void ManageErrorCode(const boost::system::error_code& error, bool asynchronous) {
        if (error == boost::asio::error::eof) alive.store(false);
        if (!asynchronous && error) throw boost::system::system_error(error);
    }

    /// The error rule, then `deliver(result, owner)` when the owner still exists.
    template <typename Deliver>
    void Complete(const boost::system::error_code& error, Deliver&& deliver) {
        ManageErrorCode(error, true);
        std::lock_guard<std::recursive_mutex> lock(ownerMutex);
        if (owner == nullptr) return;
        AsyncResult result{!error, error};
        std::forward<Deliver>(deliver)(result, *owner);
    }
};

}  // namespace Korvel::Common::IO
