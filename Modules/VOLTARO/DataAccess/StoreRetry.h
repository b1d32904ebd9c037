#pragma once

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <soci/soci-backend.h>
#include <boost/format.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace Korvel::Voltaro::V2 {

/// The store's one retry loop: a database-library error (a unit of work that could not begin or
/// commit) is retried after attempt × 500 ms, up to 50 attempts, sleeping through the platform's
/// sleeper; any other error gives up at once. Giving up logs the failure message at level 2.
class StoreRetry {
public:
    static constexpr int ATTEMPTS = 50;
    static constexpr std::chrono::milliseconds STEP{500};

    /// The work's result, or nothing when it gave up; `failure` holds "%1%" for the error's text.
    template <typename Work>
    static auto Run(const std::string& failure, Work&& work) -> std::optional<decltype(work())> {
        std::exception_ptr ignored;
        return Run(failure, std::forward<Work>(work), ignored);
    }

    /// The same; `error` receives the exception it gave up on (for the writers that throw it on).
    template <typename Work>
    static auto Run(const std::string& failure, Work&& work, std::exception_ptr& error)
        -> std::optional<decltype(work())> {
        return Run(failure, failure, std::forward<Work>(work), error);
    }

    /// The same with one text for each failed attempt and another for giving up.
    template <typename Work>
    static auto Run(const std::string& failure, const std::string& giveUp, Work&& work, std::exception_ptr& error)
        -> std::optional<decltype(work())> {
        for (int attempt = 1;; ++attempt) {
            KLOG_DET(">>");
            try {
                auto result = work();
                if (attempt >= 2) KLOG_DBG(boost::format("Try [%1%]: Success") % attempt);
                KLOG_DET("<<");
                return result;
            } catch (const soci::soci_error& caught) {
                KLOG_DBG(boost::format("Try [%1%]") % attempt);
                KLOG_DET(boost::format(failure) % caught.what());
                Korvel::Common::Platform::Sleeper().SleepFor(STEP * attempt);
                if (attempt >= ATTEMPTS) {
                    KLOG_ERR(boost::format(giveUp) % caught.what());
                    error = std::current_exception();
                    return std::nullopt;
                }
            } catch (const std::exception& caught) {
                KLOG_ERR(boost::format(giveUp) % caught.what());
                error = std::current_exception();
                return std::nullopt;
            }
        }
    }
};

}  // namespace Korvel::Voltaro::V2
