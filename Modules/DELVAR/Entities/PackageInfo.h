#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Delvar {

/// One package of an execution: what the server sent and what the agent made of it.
class PackageInfo {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// The package's state as the package and its performer set and report it.
    enum Status : std::int32_t {
        INITIAL = 1,
        DOWNLOADING = 2,
        DOWNLOAD_ERROR = 3,
        DOWNLOADED = 4,
        EXECUTING = 5,
        EXECUTED = 6,
        EXECUTED_WITH_ERRORS = 7,
        TIMED_OUT = 8,
        CANCELLED = 9,
        NOT_EXECUTED = 10,
        COPIED = 11,
        DOWNLOAD_GIVEN_UP = 12,
    };

    /// The kinds of package file the package performer knows (only 6, 9 and 10 run here).
    enum Type : std::int32_t {
        UNKNOWN = 0,
        MSI = 1,
        MSU = 2,
        EXE = 3,
        BAT = 4,
        PS1 = 5,
        SH = 6,
        DEB = 7,
        RPM = 8,
        PKG = 9,
        DMG = 10,
    };

    /// What a package of an ordinary project does.
    enum ActionType : std::int32_t { EXECUTION = 1, COPY = 2, REGISTRY_KEY = 3 };
    /// Package types of an update project.
    enum UpdateType : std::int32_t { PATCH = 2, LIGHT_PATCH = 4 };

    std::int64_t id = 0;
    std::int32_t status = INITIAL;
    TimePoint startTime{};
    TimePoint endTime{};
    std::string errorMessage;
    bool executable = false;
    std::int64_t executionId = 0;
    std::int64_t order = -1;
    std::int64_t projectId = 0;
    std::optional<TimePoint> lastDownloadRetryTime;
    std::int32_t downloadRetries = 0;
    std::string description;
    std::string name;
    /// The argument text of the package's command.
    std::string command;
    /// The local package file.
    std::string path;
    std::string outputFile;
    std::string destinationPath;
    std::int32_t packageActionType = EXECUTION;
    std::int32_t packageType = -1;

    PackageInfo() = default;
    /// Reads a package as the server sends it (the execution and project ids are set by the caller).
    explicit PackageInfo(const boost::property_tree::ptree& tree);

    /// The package's entry of the status document: "id", "status", "executionStart" and
    /// "executionFinish" (both the start time, Unix seconds), "errorMessage".
    operator boost::property_tree::ptree() const;
    /// By order number.
    bool operator<(const PackageInfo& other) const { return order < other.order; }
};

}  // namespace Korvel::Delvar
