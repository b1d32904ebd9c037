#include "Modules/VOLTARO/ForbiddenPrograms/ForbiddenProgramsActions.h"

#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"

#include <boost/algorithm/string.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <array>
#include <filesystem>

namespace Korvel::Voltaro {

namespace {

/// Texts a program name may not contain (compared in lower case); the first is the maker's word.
constexpr std::array<const char*, 8> REFUSED_TEXTS = {"korvel", "\\", "/", ">", "<", "?", ":", "\""};

std::string Stem(const std::string& name) { return std::filesystem::path(name).stem().string(); }

}  // namespace

ForbiddenProgramsActions::ForbiddenProgramsActions(
    const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication)
    : _communicationSystem(communication), _processMonitor([this](std::uint32_t pid) { CompletedCallback(pid); }) {}

ForbiddenProgramsActions::~ForbiddenProgramsActions() {
    KLOG_ENTER();
    StopChecker();
    KLOG_EXIT();
}

void ForbiddenProgramsActions::StartChecker() {
    KLOG_ENTER();
    _processMonitor.Start();
    KLOG_EXIT();
}

void ForbiddenProgramsActions::StopChecker() {
    KLOG_ENTER();
    _processMonitor.Stop();
    KLOG_EXIT();
}

bool ForbiddenProgramsActions::ValidateRegex(const std::string& name) {
    if (name.size() <= 1) return false;
    const auto stars = std::count(name.begin(), name.end(), '*');
    if (stars > 1 || (stars == 1 && name.back() != '*')) return false;
    const std::string lower = boost::algorithm::to_lower_copy(name);
    return std::none_of(REFUSED_TEXTS.begin(), REFUSED_TEXTS.end(),
                        [&lower](const char* text) { return lower.find(text) != std::string::npos; });
}

void ForbiddenProgramsActions::CreateRegex(const std::vector<ApplicationInfo>& applications) {
    std::lock_guard lock(_mutex);
    _patterns.clear();
    for (const auto& application : applications) {
        const std::string& name = application.exeFileName;
        if (!ValidateRegex(name)) {
            KLOG_ERR(boost::format("Invalid program restriction item %1%") % name);
            continue;
        }
        std::string pattern = boost::algorithm::to_lower_copy(name);
        if (!boost::algorithm::ends_with(pattern, ".*") && boost::algorithm::ends_with(pattern, "*"))
            pattern.replace(pattern.size() - 1, 1, ".*");
        _patterns.push_back(std::move(pattern));
    }
}

void ForbiddenProgramsActions::SetMessage(const std::string& message) {
    std::lock_guard lock(_mutex);
    _message = boost::algorithm::trim_copy(message);
}

std::vector<std::string> ForbiddenProgramsActions::GetForbiddenPatterns() const {
    std::lock_guard lock(_mutex);
    return _patterns;
}

bool ForbiddenProgramsActions::ProcessMatch(std::string& process, bool byStem) {
    if (process.empty()) return false;
    boost::algorithm::to_lower(process);
    const std::string processStem = Stem(process);
    bool matched = false;
    {
        std::lock_guard lock(_mutex);
        for (const auto& pattern : _patterns) {
            if (byStem)
                matched = processStem.find(Stem(pattern)) != std::string::npos;
            else if (pattern.find('*') != std::string::npos)
                matched = Stem(pattern) == processStem;
            else
                matched = process == pattern;
            if (matched) break;
        }
    }
    if (!matched) return false;
    const std::int32_t counter = V2::VoltaroDataSource::CheckCountForbiddenPrograms(process);
    V2::VoltaroDataSource::SetTrackForbiddenPrograms(process, counter);
    return true;
}

std::string ForbiddenProgramsActions::PathFileFromCommandLine(int pid) {
    return _processMonitor.ReadCommandLine(static_cast<std::uint32_t>(pid));
}

std::string ForbiddenProgramsActions::GetFileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

void ForbiddenProgramsActions::CompletedCallback(std::uint32_t pid) {
    const std::string path = PathFileFromCommandLine(static_cast<int>(pid));
    std::string fileName;
    if (path.empty()) {
        // The pid is a number, so the command line carries no outside text.
        const std::string output = Korvel::Common::CommandRunner::ExecCommand(
            (boost::format("tasklist /FI \"PID eq %1%\" /NH /FO \"CSV\"") % pid).str());
        if (!output.empty() && output.front() == '"') {
            std::string unquoted = boost::algorithm::erase_all_copy(output, "\"");
            std::vector<std::string> fields;
            boost::algorithm::split(fields, unquoted, boost::algorithm::is_any_of(","),
                                    boost::algorithm::token_compress_on);
            if (!fields.empty()) fileName = fields.front();
        }
    } else {
        fileName = GetFileName(path);
    }
    if (fileName.empty()) return;
    if (fileName != MSI_EXECUTABLE) {
        std::string packageName;
        CheckFile(fileName, packageName, static_cast<int>(pid), false);
    } else {
        std::string packageName = _processMonitor.ReadMSI(pid);
        CheckFile(fileName, packageName, static_cast<int>(pid), true);
    }
}

void ForbiddenProgramsActions::CheckFile(std::string& fileName, std::string& packageName, int pid, bool byStem) {
    if (!ProcessMatch(fileName, byStem) && !ProcessMatch(packageName, byStem)) return;
    KLOG_INF(boost::format("Catch software event - Kill process pid %1% - filename %2%") % pid % fileName);
    KillProcess(static_cast<unsigned long long>(pid));
    SendProcessTerminationMessage();
}

void ForbiddenProgramsActions::SendProcessTerminationMessage() {
    std::lock_guard lock(_mutex);
    if (_message.empty() || _message == "null") return;
    const Korvel::Common::IPCMessage message(0, 32016, "message", _message);
    KLOG_INF(boost::format("Message %1%") % _message);
    for (const auto& [session, data] : _communicationSystem->GetUsersList())
        _communicationSystem->IPCSendMessage(message, session);
}

}  // namespace Korvel::Voltaro
