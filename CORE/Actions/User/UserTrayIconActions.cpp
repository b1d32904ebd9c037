#include "CORE/Actions/User/UserTrayIconActions.h"

#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/TextArchive.h"

#include <boost/format.hpp>
#include <boost/serialization/string.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace Korvel::CORE {

namespace fs = std::filesystem;

namespace {

constexpr unsigned int TRAY_ICON_STATUS_ACTION = 32028;
constexpr const char* AGENT_EXECUTABLE = "Korvel.Agent.NuclixService";
constexpr const char* DAEMON_NAME = "com.korvel.agent9.";
constexpr const char* FILENAME_END = ".pid";
constexpr const char* TRAY_MESSAGE_PARAMETER = "message";

fs::path TrayProgram() { return Common::Paths::ExecutablePath() / AGENT_EXECUTABLE; }

// Writes the description for the tray process: a new file of this user only, never through a link.
bool WriteDescription(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const auto count = ::write(fd, text.data() + done, text.size() - done);
        if (count <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(count);
    }
    return ::close(fd) == 0 && written;
}

}  // namespace

UserTrayIconActions::UserTrayIconActions(std::weak_ptr<Common::ModuleDependencies> dependencies, ActionMap& map,
                                         std::shared_ptr<ICoreCommunicationSystem>, const ActionMapper& mapper,
                                         std::weak_ptr<IConfigurationManager> configurationManager)
    : CoreActionsBase(std::move(dependencies), nullptr, mapper, std::move(configurationManager)) {
    KLOG_INF(">>");
    CreateActionRunner(map, TRAY_ICON_STATUS_ACTION, &UserTrayIconActions::OnUpdateTrayIconStatus, this);
    KLOG_INF("<<");
}

UserTrayIconActions::~UserTrayIconActions() {
    KLOG_DBG(">>");
    std::lock_guard lock(_mutex);
    for (const auto& [type, pid] : _icons) {
        KLOG_DET(boost::format("Calling Stop on trayIcon: %s") % type);
        KillRunningIco(type, pid);
    }
    KLOG_DBG("<<");
}

bool UserTrayIconActions::IsValidType(const std::string& type) {
    return !type.empty() && type.size() <= 32 && std::all_of(type.begin(), type.end(), [](char byte) {
        return std::isalnum(static_cast<unsigned char>(byte)) || byte == '_' || byte == '-';
    });
}

fs::path UserTrayIconActions::GetOutputFileName(const std::string& type) {
    const fs::path folder = Common::Paths(Common::Paths::Temp).UserDir();
    std::error_code error;
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return folder / (DAEMON_NAME + type + "-" + std::to_string(Common::Platform::ProcessTable().CurrentProcessId()));
}

Common::ActionResponse UserTrayIconActions::OnUpdateTrayIconStatus(Common::ActionParameters& parameters) {
    if (!parameters.Exist(TRAY_MESSAGE_PARAMETER)) {
        KLOG_ERR("The contents of the IPC message where not found.");
        return Common::ActionResponse();
    }
    std::lock_guard lock(_mutex);
    KLOG_DBG("Locked acquired, about to update tray icon process");
    auto info = Common::Deserialize<Common::TrayIconInfo>(
        parameters.Get<wxString>(TRAY_MESSAGE_PARAMETER).utf8_string());  // throws for a bad archive
    if (!IsValidType(info.type)) {
        KLOG_ERR("The tray icon type is not a valid name");
        throw std::invalid_argument("tray icon type");
    }
    info.tooltip = "Korvel Agent " + GetAgentVersion();
    if (info.show) {
        KLOG_DET("The icon must be showed");
        Show(std::move(info));
    } else {
        KLOG_DET("The icon must be hidden");
        Hide(info);
    }
    return Common::ActionResponse();
}

void UserTrayIconActions::Show(Common::TrayIconInfo info) {
    if (!ItemExists(info)) AddItem(std::move(info));
}

void UserTrayIconActions::Hide(const Common::TrayIconInfo& info) { DeleteItemIfExists(info); }

bool UserTrayIconActions::ItemExists(const Common::TrayIconInfo& info) const { return _icons.count(info.type) != 0; }

void UserTrayIconActions::AddItem(Common::TrayIconInfo info) {
    KLOG_INF(">>");
    const fs::path file = GetOutputFileName(info.type);
    const unsigned int port = static_cast<unsigned int>(_configuration.communication.port) + 1;
    if (!WriteDescription(file, Common::Serialize(info))) {
        KLOG_ERR(boost::format("Unable to write the tray icon description %s") % file.string());
        return;
    }
    const Common::Platform::CommandLine command{
        TrayProgram().string(),
        {"agent-icon", "--file=" + file.string(), "--port=" + std::to_string(port)},
        std::nullopt,
        std::nullopt};
    KLOG_DBG(boost::format("About to launch tray icon process: %s agent-icon --file=%s --port=%u") % command.program %
             file.string() % port);
    // A start that failed leaves the type absent, so that the next show tries again.
    const auto pid = Common::Platform::CommandRunner().Start(command);
    if (!pid) {
        KLOG_ERR("Unable to start the tray icon process");
        return;
    }
    KLOG_DBG(boost::format("Tray icon process of %s started: pid %u") % info.type % *pid);
    _icons.emplace(info.type, *pid);
    KLOG_INF("<<");
}

void UserTrayIconActions::DeleteItemIfExists(const Common::TrayIconInfo& info) {
    const auto found = _icons.find(info.type);
    if (found == _icons.end()) return;
    KillRunningIco(info.type, found->second);
    _icons.erase(found);
}

void UserTrayIconActions::KillRunningIco(const std::string& type, std::uint64_t startedPid) {
    std::string text = std::to_string(startedPid);
    if (startedPid == 0) {
        std::ifstream stream(GetOutputFileName(type).string() + FILENAME_END);
        if (!stream || !(stream >> text)) {
            KLOG_ERR(boost::format("Couldn't find a valid PID for requested tray icon type :%s") % type);
            return;
        }
    }
    std::uint64_t pid = 0;
    const bool number = !text.empty() && text.size() <= 10 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number) pid = std::stoull(text);
    auto& processes = Common::Platform::ProcessTable();
    const auto executable = number && pid > 1 && pid <= 4194304 ? processes.ExecutablePath(pid) : std::nullopt;
    std::error_code error;
    if (!executable || pid == processes.CurrentProcessId() || !fs::equivalent(*executable, TrayProgram(), error)) {
        KLOG_ERR(boost::format("The PID for tray icon type %s is not a tray icon process: %s") % type % text);
        return;
    }
    KillProcess(pid);
}

}  // namespace Korvel::CORE
