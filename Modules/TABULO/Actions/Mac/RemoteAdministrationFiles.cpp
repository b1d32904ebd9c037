// The file actions of the remote administration: folder listings, file removal, purge by extension.
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"

#include "Base/Common/Platform/LinkSafePath.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/TimeFunctions.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministrationAnswers.h"

#include <boost/format.hpp>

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

using Platform::LinkSafeEntryKind;
using Platform::LinkSafePath;
using Platform::LinkSafeReach;

// Walks the local location of a server path from the system's root, following only root's links.
LinkSafePath WalkServerPath(const fs::path& path, bool followLast) {
    LinkSafePath walked = LinkSafePath::Walk(path, followLast);
    if (walked.Reach() == LinkSafeReach::AccountLink)
        KLOG_WRN((boost::format("The path %1% goes through a link of uid %2%, which is not followed") % path.string() %
                  walked.RefusedLinkOwner())
                     .str());
    return walked;
}

// An open folder listing of the server's path.
class FolderListing {
public:
    // The message when there is nothing at the path, or it cannot be opened as a folder.
    std::optional<std::string> Open(ActionParameters& parameters) {
        const auto path = RemoteAdministration::ServerPath(Text(parameters, "path"));
        if (!path) return std::string(FILE_NOT_FOUND);
        const LinkSafePath walked = WalkServerPath(*path, true);
        if (walked.Reach() == LinkSafeReach::Missing) return std::string(FILE_NOT_FOUND);
        if (!_folder.Open(walked)) return std::string(FILE_NOT_OPENED);
        return std::nullopt;
    }

    // The next entry of the folder, none at its end.
    std::optional<Platform::LinkSafeEntry> Next() { return _folder.Next(); }

private:
    Platform::LinkSafeFolder _folder;
};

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
    FolderListing listing;
    if (auto message = listing.Open(parameters)) {
        response.SetMessage(message);
        return response;
    }
    auto& table = response.GetTable();
    while (const auto entry = listing.Next()) {
        if (entry->kind == LinkSafeEntryKind::Folder) continue;
        if (table.CountRows() == 0) AddTitles(table, std::vector<const char*>{"Name", "Size", "ModifyDate"});
        if (entry->kind != LinkSafeEntryKind::File) continue;
        Korvel::Common::ActionResponseTable::Row row{Cell(entry->name), wxString(std::to_string(entry->size))};
        row.emplace_back(wxString(DateToISOCombinedUTC(static_cast<std::time_t>(entry->modified))));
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
    FolderListing listing;
    if (auto message = listing.Open(parameters)) {
        response.SetMessage(message);
        return response;
    }
    while (const auto entry = listing.Next())
        if (entry->kind == LinkSafeEntryKind::Folder) table.AddRow({Cell(entry->name)});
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
        // A link is removed itself, never its target; the folders before it are reached as the walk
        // allows.
        const bool removed = path && WalkServerPath(*path, false).RemoveLast(part.back() == '/');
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
            if (WalkServerPath(listing->path(), true).IsFolder()) roots.push_back(listing->path());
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
