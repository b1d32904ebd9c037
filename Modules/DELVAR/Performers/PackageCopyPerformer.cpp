#include "Modules/DELVAR/Performers/PackageCopyPerformer.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AtomicFileWriter.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/RemoveFilesManager.h"
#include "Modules/DELVAR/Performers/PackagePerformer.h"

#include <boost/algorithm/string.hpp>
#include <boost/format.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace Korvel::Delvar {

namespace fs = std::filesystem;
using Korvel::Common::SessionInfo;

namespace {

// The mode of a file the copy action places (read and run by every account, as the package's copy
// once was).
constexpr fs::perms DESTINATION_MODE = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec;

std::error_code Signal(std::errc condition) { return std::make_error_code(condition); }

// Where a destination of the server lies on this machine: a relative one is taken from the root
// folder (the service's working folder), and ".." never climbs above it.
fs::path LocalFolder(const fs::path& folder) {
    return Korvel::Common::Platform::SystemPath((fs::path("/") / folder).lexically_normal().string());
}

bool IsVariableName(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

// The first line of a file the user could have replaced: opened without following a link, read
// only when it is a regular file, at most 64 KiB.
bool ReadFirstLine(const fs::path& file, std::string& line) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return false;
    struct stat facts {};
    bool read = ::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode);
    std::string text;
    char buffer[4096];
    while (read && text.size() < 65536 && text.find('\n') == std::string::npos) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(descriptor);
    if (!read) return false;
    line = text.substr(0, text.find('\n'));
    boost::trim(line);
    return true;
}

}  // namespace

PackageCopyPerformer::PackageCopyPerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials,
                                           SessionSource sessions, std::chrono::milliseconds usersWaitLimit)
    : _packageInfo(package),
      _credentials(std::move(credentials)),
      _sessionsListable(sessions != nullptr || CanListOpenedSessions()),
      _sessions(sessions ? std::move(sessions) : SessionSource(&GetOpenedSessions)),
      _usersWaitLimit(usersWaitLimit) {}

void PackageCopyPerformer::Perform() {
    PerformGuarded(_packageInfo, [this] {
        if (!SetFilePermissions(_packageInfo.path)) KLOG_ERR("Can't set file permissions");
        const auto error = ExecuteCopy();
        KLOG_DBG(boost::format("Response for package execution %d") % error.value());
        AnalizeResultsAndGenerateResponse(error);
    });
}

bool PackageCopyPerformer::IsSharedPath(const std::string& text) {
    const auto trimmed = boost::trim_copy(text);
    return trimmed.starts_with("\\\\") || trimmed.starts_with("//");
}

std::string PackageCopyPerformer::BuildGetEnvCommand(const std::string& variable, const fs::path& file) {
    return "cmd.exe /C echo %" + variable + "% >> " + PackagePerformer::Quote(file.string());
}

std::error_code PackageCopyPerformer::ExecuteCopy() {
    std::error_code error;
    std::set<fs::path> destinations;
    if (_packageInfo.destinationPath.empty())
        error = Signal(std::errc::message_size);
    else
        destinations = ConvertWildcardPath(_packageInfo.destinationPath, error);
    for (const auto& folder : destinations) CopyInto(folder, error);
    return error;
}

void PackageCopyPerformer::CopyInto(const fs::path& folder, std::error_code& error) {
    _reportPending = true;
    if (IsSharedPath(folder.string())) {
        error = Signal(std::errc::argument_out_of_domain);
        AnalizeResultsAndGenerateResponse(error, folder);
        _reportPending = false;
        return;
    }
    const auto local = LocalFolder(folder);
    if (!fs::exists(local, error)) {
        fs::create_directories(local, error);
        if (error) {
            KLOG_ERR("Can't create the required directories for copy " + local.string() +
                     ", error message: " + error.message());
            _reportPending = false;
            AnalizeResultsAndGenerateResponse(error, local);
            return;
        }
    }
    const auto name = fs::path(_packageInfo.path).filename();
    const auto target = local / name;
    KLOG_INF(boost::format("Copying package %1% to %2%") % _packageInfo.name % folder.string());
    // A link counts as there, wherever it points: the copy replaces the link itself.
    std::error_code unknown;
    if (fs::exists(fs::symlink_status(target, unknown))) {
        _packageInfo.errorMessage += "\nThe file arredy exists. It will be overwritten\n";
        KLOG_INF("the file  arredy exists. It will be overwritten ");
    }
    std::string detail;
    if (!Korvel::Common::CopyFileAtomically(_packageInfo.path, target, error, &detail)) {
        KLOG_ERR(detail);
        _reportPending = false;
        AnalizeResultsAndGenerateResponse(error, target);
        return;
    }
    // The package's own copy is the service's alone; the file it places is for everybody (0755).
    fs::permissions(target, DESTINATION_MODE, fs::perm_options::replace, error);
    if (error) {
        KLOG_ERR("Can't set file permissions");
        error.clear();
    }
}

std::set<fs::path> PackageCopyPerformer::ConvertWildcardPath(const std::string& text, std::error_code& error) {
    std::vector<std::string> parts;
    boost::split(parts, text, boost::is_any_of("%"), boost::token_compress_on);
    if (parts.size() == 1) return {fs::path(text)};
    if (parts.size() == 2) {
        error = Signal(std::errc::invalid_argument);
        return {};
    }
    if (parts.size() > 3) {
        error = Signal(std::errc::bad_address);
        return {};
    }
    const std::string& variable = parts[1];
    const std::string& suffix = parts[2];

    // Waiting for a user makes sense only where one could be seen: the worker is not held for nothing.
    if (!_sessionsListable) {
        error = Signal(std::errc::not_connected);
        KLOG_ERR("There is a wildcard in the destination path, but this system cannot list the logged-in users");
        return {};
    }
    auto& clock = Korvel::Common::Platform::Clock();
    const auto start = clock.SteadyNow();
    auto sessions = _sessions();
    while (sessions.empty() && clock.SteadyNow() - start < _usersWaitLimit) {
        KLOG_DBG("Waiting for active users 60 seconds");
        Korvel::Common::Platform::Sleeper().SleepFor(USERS_WAIT_STEP);
        sessions = _sessions();
    }
    if (sessions.empty()) {
        error = Signal(std::errc::not_connected);
        KLOG_ERR("There is a wildcard in the destination path, but there are not actived users");
        return {};
    }
    if (!IsVariableName(variable)) {
        error = Signal(std::errc::not_supported);
        for (const auto& [name, session] : sessions) AnalizeResultsAndGenerateResponse(error, session);
        return {};
    }
    std::set<fs::path> folders;
    for (const auto& [name, session] : sessions) {
        if (session.userId == 0) continue;
        const auto value = ReadUserVariable(session, variable, error);
        if (value.empty()) {
            AnalizeResultsAndGenerateResponse(error, session);
            continue;
        }
        folders.insert(fs::path(value + suffix));
    }
    return folders;
}

std::string PackageCopyPerformer::ReadUserVariable(const SessionInfo& session, const std::string& variable,
                                                   std::error_code& error) {
    const auto stamp = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                          Korvel::Common::Platform::Clock().Now().time_since_epoch())
                                          .count());
    const auto folder = Korvel::Common::Platform::SystemPath("/DelvarEnvTemp" + stamp);
    const auto fileName = stamp + std::to_string(session.userId) + variable + ".txt";
    const auto file = folder / fileName;
    error = Signal(std::errc::not_supported);
    // A private folder of the user, so that only the user's own run can write the answer.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        KLOG_ERR("Cannot create " + folder.string() + ": " + std::generic_category().message(errno));
        return {};
    }
    std::string value;
    if (::chown(folder.c_str(), static_cast<uid_t>(session.userId), static_cast<gid_t>(-1)) != 0) {
        KLOG_ERR("Cannot give " + folder.string() + " to its user: " + std::generic_category().message(errno));
    } else {
        KLOG_DBG(boost::format("About to create temp file for storing env variable %1%") % file.string());
        // Runs in the user's session where the platform can; here as the service's own user.
        KLOG_WRN("Not implemented");
        const auto result = Korvel::Common::Platform::CommandRunner().RunShell(BuildGetEnvCommand(variable, file),
                                                                               ENVIRONMENT_RUN_LIMIT);
        if (result.status != 0)
            KLOG_WRN(boost::format("Unable to create process in session %1%. ExitCode: %2%") % session.userId %
                     result.status);
        std::error_code unknown;
        if (result.status == 0 && fs::exists(fs::symlink_status(file, unknown))) {
            if (ReadFirstLine(file, value) && !value.empty())
                error.clear();
            else
                value.clear();
        } else {
            KLOG_WRN(boost::format("Environment variable %1% was not get on session %2%. ExitCode: %3%") % variable %
                     session.userId % result.status);
        }
    }
    (void)Korvel::Common::RemoveFilesManager::RemoveFile(folder.string(), fileName);
    (void)Korvel::Common::RemoveFilesManager::RemoveFile(folder.parent_path().string(), folder.filename().string());
    return value;
}

void PackageCopyPerformer::AnalizeResultsAndGenerateResponse(const std::error_code& error, const fs::path& path) {
    _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
    if (error == std::errc::argument_out_of_domain) {
        _packageInfo.errorMessage += "The operation was not executed because the destination path is a shared folder\n";
    } else {
        _packageInfo.errorMessage += "The file was not copied \n";
        _packageInfo.errorMessage += (boost::format("\n Command response: %1%\n") % error.message()).str();
    }
    _packageInfo.errorMessage += (boost::format("on Directory: %1%\n") % path.string()).str();
}

void PackageCopyPerformer::AnalizeResultsAndGenerateResponse(const std::error_code& error, const SessionInfo& session) {
    if (error != std::errc::not_supported) return;
    _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
    _packageInfo.errorMessage +=
        "The operation was not executed because the destination path has a wildcard not found on environment "
        "variables ";
    _packageInfo.errorMessage += (boost::format("on User id: %1%\n") % session.userId).str();
}

void PackageCopyPerformer::AnalizeResultsAndGenerateResponse(const std::error_code& error) {
    if (_reportPending) {
        auto& message = _packageInfo.errorMessage;
        if (!error) {
            if (_packageInfo.status != PackageInfo::EXECUTED_WITH_ERRORS) _packageInfo.status = PackageInfo::EXECUTED;
            message += "\nCopy operation was executed succesfully \n";
        } else if (error == std::errc::not_supported) {
            // The users' outcomes are in the message already.
        } else {
            _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
            if (error == std::errc::file_exists)
                message += "The operation was not executed because the file already exists\n";
            else if (error == std::errc::invalid_argument)
                message += "The operation was not executed because the destination path has an unclosed toekn %\n";
            else if (error == std::errc::bad_address)
                message += "The operation was not executed because the destination path has more than one wildcard\n";
            else if (error == std::errc::not_connected)
                message +=
                    "The operation was not executed because there are not active users in order to resolve wildcard\n";
            else if (error == std::errc::message_size)
                message += "The operation was not executed because the destination path is empty\n";
            else
                message += "The file was not copied \n" +
                           (boost::format("\n Command response: %1%\n") % error.message()).str();
        }
    }
    if (_packageInfo.status == PackageInfo::EXECUTED_WITH_ERRORS &&
        _packageInfo.errorMessage.find(EXECUTED_WITH_ERRORS_MSG) == std::string::npos)
        _packageInfo.errorMessage = EXECUTED_WITH_ERRORS_MSG + _packageInfo.errorMessage + "\n";
}

}  // namespace Korvel::Delvar
