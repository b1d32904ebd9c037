// The file actions of the remote administration: folder listings, file removal, purge by extension.
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/TimeFunctions.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministrationAnswers.h"

#include <boost/format.hpp>

#include <sys/stat.h>

#include <vector>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::TaskResponseInfo;
namespace Platform = Korvel::Common::Platform;
namespace fs = std::filesystem;
using namespace RemoteAdministrationAnswers;

namespace {

constexpr const char* FILE_NOT_FOUND = "File not found";
constexpr const char* FILE_NOT_OPENED = "File couldn\u00b4t be opened";

// Folders the purge by extension never enters.
std::vector<boost::filesystem::path> PurgeExclusions() {
    std::vector<boost::filesystem::path> excluded;
    for (const auto& folder :
         {Platform::SystemPath("/Applications"), Platform::SystemPath("/System"), Platform::SystemPath("/Library"),
          Platform::SystemPath("/opt"), Platform::SystemPath("/etc"), Platform::SystemPath("/bin")})
        excluded.emplace_back(folder.string());
    return excluded;
}

// Opens the server's folder for a listing: the message when there is nothing at the path or it is
// no folder, else the open listing.
std::optional<std::string> OpenListing(ActionParameters& parameters, fs::directory_iterator& listing,
                                       fs::path& folder) {
    const auto path = RemoteAdministration::ServerPath(Text(parameters, "path"));
    std::error_code error;
    if (!path || !fs::exists(fs::symlink_status(*path, error))) return std::string(FILE_NOT_FOUND);
    listing = fs::directory_iterator(*path, error);
    if (error) return std::string(FILE_NOT_OPENED);
    folder = *path;
    return std::nullopt;
}

// Whether the entry, a link followed, is a folder.
bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

std::optional<fs::path> RemoteAdministration::ServerPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    const fs::path server(path);
    const fs::path local = Platform::SystemPath(path);
    // The path goes to the file system as the server wrote it: the system resolves each "..", after
    // whatever link stands before it. Folded as text it would name another file. Below a root
    // prefix a ".." could climb out of the prefix, so there such a path is refused.
    if (local != server)
        for (const auto& part : server)
            if (part == "..") return std::nullopt;
    return local;
}

ActionResponse RemoteAdministration::ListFiles(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "path", response)) return response;
    fs::directory_iterator listing;
    fs::path folder;
    if (auto message = OpenListing(parameters, listing, folder)) {
        response.SetMessage(message);
        return response;
    }
    auto& table = response.GetTable();
    std::error_code error;
    for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
        const fs::path entry = listing->path();
        if (IsFolder(entry)) continue;
        if (table.CountRows() == 0) AddTitles(table, std::vector<const char*>{"Name", "Size", "ModifyDate"});
        struct stat info {};
        if (::stat(entry.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        Korvel::Common::ActionResponseTable::Row row{Cell(entry.filename().string()),
                                                     wxString(std::to_string(info.st_size))};
        row.emplace_back(wxString(DateToISOCombinedUTC(info.st_mtime)));
        table.AddRow(row);
    }
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::ListFolders(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "path", response)) return response;
    auto& table = response.GetTable();
    AddTitles(table, std::vector<const char*>{"Name"});
    if (Text(parameters, "path").empty()) {
        table.AddRow({wxString("/")});
        return response;
    }
    fs::directory_iterator listing;
    fs::path folder;
    if (auto message = OpenListing(parameters, listing, folder)) {
        response.SetMessage(message);
        return response;
    }
    std::error_code error;
    for (const fs::directory_iterator end; listing != end; listing.increment(error))
        if (IsFolder(listing->path())) table.AddRow({Cell(listing->path().filename().string())});
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::DeleteFile(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "file", response)) return response;
    // "|" separates the paths; "\|" is a "|" inside one.
    const std::string value = Text(parameters, "file");
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '|') {
            parts.back() += '|';
            ++i;
        } else if (value[i] == '|') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    std::string results;
    bool failed = false;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        const auto path = ServerPath(part);
        std::error_code error;
        // A link is removed itself, never its target.
        const bool removed = path && fs::remove(*path, error) && !error;
        failed = failed || !removed;
        results += removed ? "1|" : "0|";
    }
    if (failed) response.SetMessage(results);
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::DeleteExtension(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    if (!parameters.Exist("ext")) {
        const std::string message = MissingParameter("ext");
        response.SetMessage(message);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, message.c_str());
        return response;
    }
    const std::string extension = Text(parameters, "ext");

    std::vector<fs::path> roots;
    const fs::path home = Platform::SystemPath("/home");
    std::error_code error;
    if (fs::is_directory(home, error))
        roots.push_back(home);
    else
        KLOG_WRN((boost::format("Directory %1% does not exist or is not accessible") % home.string()).str());
    const fs::path users = Platform::SystemPath("/Users");
    if (!fs::is_directory(users, error)) {
        KLOG_WRN((boost::format("Directory %1% does not exist or is not accessible") % users.string()).str());
    } else {
        fs::directory_iterator listing(users, error);
        for (const fs::directory_iterator end; !error && listing != end; listing.increment(error))
            if (IsFolder(listing->path())) roots.push_back(listing->path());
        if (error) KLOG_WRN((boost::format("Error reading /Users directory: %1%") % error.message()).str());
    }

    KLOG_INF((boost::format("Delete extension %1% started") % extension).str());
    const auto excluded = PurgeExclusions();
    for (const auto& root : roots) DeleteExtensionInPath(extension, root.string(), excluded);
    KLOG_INF((boost::format("Delete extension %1% finished") % extension).str());
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::UninstallAgentWithoutCheck(ActionParameters&) {
    KLOG_ENTER();
    for (const auto kind : {Korvel::Common::Paths::Out, Korvel::Common::Paths::Data}) {
        const fs::path folder = Korvel::Common::Paths(kind).AppData();
        DeleteExtensionInPath(".jsontabulo", folder.string(), {(folder / ".").string(), (folder / "..").string()});
    }
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::Tabulo
