#pragma once

#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/RemoteFileStatus.h"
#include "Base/Common/Security/Sha256.h"
#include "Modules/DELVAR/DataSource.h"
#include "Modules/DELVAR/Package.h"
#include "Modules/DELVAR/Project.h"
#include "Tests/Delvar/DelvarCommunication.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A test root with the agent database, the fake communication system, a GUID, plenty of free
/// space and a performer factory, and helpers to script the server's side of a package download.
class DelvarPackageFixture : public TabuloFixture {
protected:
    static constexpr const char* GUID = "7f3c2a10-5b6d-4e8f-9a01-23456789abcd";
    /// Some time in 2023: older than every file the test writes.
    static constexpr time_t OLD_SERVER_TIME = 1700000000;

    DelvarPackageFixture() {
        LogAtLevel(5);  // the debug lines the tests read, without the database's detail lines
        ON_CALL(*identification, GetGuid()).WillByDefault(testing::Return(GUID));
        root.hostFacts->freeSpace[root.Root()] = 1ULL << 30;
        execution.id = 31;
        execution.projectId = 9;
        execution.projectType = 1;
        execution.status = Korvel::Delvar::ExecutionInfo::DOWNLOADING;
    }

    /// A ".sh" package of the execution.
    Korvel::Delvar::PackageInfo Info(std::int64_t id = 57, const std::string& name = "p.sh", std::int64_t order = 1) {
        Korvel::Delvar::PackageInfo info;
        info.id = id;
        info.name = name;
        info.order = order;
        info.executionId = execution.id;
        info.projectId = execution.projectId;
        info.executable = true;
        info.packageType = Korvel::Delvar::PackageInfo::SH;
        return info;
    }
    std::unique_ptr<Korvel::Delvar::Package> Make(const Korvel::Delvar::PackageInfo& info) {
        return std::make_unique<Korvel::Delvar::Package>(info, DownloadFolder(), ExecutionFolder(), communication,
                                                         factory.database, identification, performers);
    }
    std::filesystem::path DownloadFolder() const { return Korvel::Delvar::Project::GetDownloadDirectory(); }
    std::filesystem::path ExecutionFolder() const {
        return Korvel::Delvar::Project::GetExecutionDirectory(execution.id);
    }

    /// The server's record of a file: its name, size, an old date and, when asked, its SHA-256.
    static Korvel::Common::FileInformationResponseInfo Record(const std::string& content, bool withDigest = true,
                                                              const std::string& name = "p.sh",
                                                              time_t modified = OLD_SERVER_TIME) {
        Korvel::Common::FileInformationResponseInfo record;
        record.available = true;
        record.notFound = false;
        record.name = name;
        record.length = content.size();
        record.lastModified = wxDateTime(modified);
        if (withDigest) record.sha256 = Korvel::Common::Sha256OfText(content);
        return record;
    }
    /// One attempt: the record, classification 2 and a download serving `content` as `name`.
    void Serve(const std::string& content, bool withDigest = true, const std::string& name = "p.sh") {
        communication->ScriptFileInformation({Record(content, withDigest, name)});
        communication->ScriptFileClassification({Korvel::Common::RemoteFileStatus::NewVersionOnServer});
        DelvarCommunication::PackageDownload download;
        download.name = name == "\"p.sh\"" ? "p.sh" : name;
        download.content = content;
        communication->ScriptPackageDownloads({download});
    }

    /// The package entry of each 8001 message queued so far, in order.
    std::vector<boost::property_tree::ptree> Reports() const {
        std::vector<boost::property_tree::ptree> reports;
        for (const auto& request : communication->Queued()) {
            const auto document = Json(std::string(request.message.utf8_str()));
            for (const auto& [key, package] : document.get_child("packages")) reports.push_back(package);
        }
        return reports;
    }
    /// The reported statuses, in order.
    std::vector<std::string> ReportedStatuses() const {
        std::vector<std::string> statuses;
        for (const auto& report : Reports()) statuses.push_back(report.get<std::string>("status"));
        return statuses;
    }

    /// Hides the base fixture's fake: every package and module of these tests uses this one.
    std::shared_ptr<DelvarCommunication> communication = std::make_shared<DelvarCommunication>();
    Korvel::Delvar::ExecutionInfo execution;
    std::shared_ptr<Korvel::Delvar::PerformerFactory> performers =
        std::make_shared<Korvel::Delvar::PerformerFactory>(std::chrono::seconds(30));
};

}  // namespace Korvel::Testing
