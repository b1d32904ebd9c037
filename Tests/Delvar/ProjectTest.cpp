#include "Tests/Delvar/DelvarPackageTesting.h"

namespace {

using namespace Korvel::Delvar;
using Korvel::Common::ActionParameters;
using Korvel::Testing::Messages;
namespace fs = std::filesystem;

constexpr const char* PROJECT_SCRIPT = "echo delivered\n";

class ProjectTest : public Korvel::Testing::DelvarPackageFixture {
protected:
    struct Request {
        unsigned int code;
        std::int64_t delay;
    };
    std::unique_ptr<Project> Build(const ExecutionInfo& execution) {
        return std::make_unique<Project>(execution, communication, factory.database, identification, performers,
                                         [this](unsigned int code, std::chrono::seconds delay, ActionParameters*) {
                                             requests.push_back({code, delay.count()});
                                         });
    }
    ExecutionInfo WithPackages(std::vector<std::pair<std::int64_t, std::int32_t>> ordersAndStatuses) {
        ExecutionInfo copy = execution;
        copy.status = ExecutionInfo::NOT_HANDLED;
        std::int64_t id = 70;
        for (const auto& [order, status] : ordersAndStatuses) {
            ++id;
            auto info = Info(id, "p" + std::to_string(id) + ".sh", order);
            info.status = status;
            copy.packages.push_back(info);
        }
        return copy;
    }
    std::string Rows() {
        return Sql(
            "SELECT (SELECT count(*) FROM DELVAR_EXECUTION) || ' ' || (SELECT count(*) FROM "
            "DELVAR_EXECUTION_PACKAGE);");
    }
    std::string Cleanup() { return Sql("SELECT DaysToKeep FROM DELVAR_CLEANUP;"); }

    std::vector<Request> requests;
};

TEST_F(ProjectTest, WithoutPackagesNothingIsDownloadedAndTheExecutionCompletesAtOnce) {
    auto project = Build(WithPackages({}));
    EXPECT_EQ(project->Download(), PackageInfo::DOWNLOAD_ERROR);
    EXPECT_EQ(project->GetExecutionInfo().status, ExecutionInfo::DOWNLOADING);
    project->Execute();
    EXPECT_EQ(project->GetExecutionInfo().status, ExecutionInfo::COMPLETED);
    EXPECT_EQ(Cleanup(), "0");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, 8509u);
    EXPECT_EQ(requests[0].delay, 0);
    EXPECT_EQ(Rows(), "1 0");
    project.reset();
    EXPECT_EQ(Rows(), "0 0");
}

TEST_F(ProjectTest, TwoPackagesOfOneOrderMakeTheExecutionFail) {
    auto project = Build(WithPackages({{2, PackageInfo::INITIAL}, {2, PackageInfo::INITIAL}}));
    project->VerifyExecutionInfo();
    EXPECT_EQ(project->GetExecutionInfo().status, ExecutionInfo::FAILED);
    EXPECT_EQ(Cleanup(), "15");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].get<std::string>("id"), "72");
    EXPECT_EQ(reports[0].get<std::string>("status"), "7");
    EXPECT_EQ(reports[0].get<std::string>("errorMessage"),
              "Project does not match with execution information. Project information could be wrong, please check "
              "packages orders among other settings.");
    EXPECT_EQ(Sql("SELECT PackageStatus FROM DELVAR_EXECUTION_PACKAGE WHERE PackageId=72;"), "7");
    EXPECT_TRUE(requests.empty());
}

TEST_F(ProjectTest, TheDownloadWalkTakesOnlyPackagesStillToDownload) {
    auto project =
        Build(WithPackages({{1, PackageInfo::COPIED}, {2, PackageInfo::COPIED}, {3, PackageInfo::DOWNLOAD_ERROR}}));
    Serve(PROJECT_SCRIPT, true, "p73.sh");
    EXPECT_EQ(project->Download(), PackageInfo::COPIED);
    const auto downloads = communication->Downloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].id, 73);
    EXPECT_EQ(Sql("SELECT PackageStatus FROM DELVAR_EXECUTION_PACKAGE WHERE PackageId=73;"), "11");
    EXPECT_EQ(Sql("SELECT Status FROM DELVAR_EXECUTION;"), "1");

    // A package given up ends the walk and the execution.
    auto failing = WithPackages({{1, PackageInfo::INITIAL}, {2, PackageInfo::INITIAL}});
    failing.id = 32;
    failing.packages[0].downloadRetries = 4;
    for (auto& package : failing.packages) package.executionId = 32;
    auto second = Build(failing);
    EXPECT_EQ(second->Download(), PackageInfo::DOWNLOAD_GIVEN_UP);
    EXPECT_EQ(second->GetExecutionInfo().status, ExecutionInfo::FAILED);
    EXPECT_EQ(communication->Downloads().size(), 1u);  // the second package was not tried
    EXPECT_EQ(Messages(root, "Package 1 could not be downloaded, execute with errors").size(), 1u);
}

TEST_F(ProjectTest, ACancelledExecutionIsNotDownloadedAndItsRowsGo) {
    auto project = Build(WithPackages({{1, PackageInfo::INITIAL}, {2, PackageInfo::INITIAL}}));
    project->Cancel();
    EXPECT_EQ(ReportedStatuses(), (std::vector<std::string>{"9", "9"}));
    EXPECT_EQ(project->GetPackageLastStatus(), PackageInfo::CANCELLED);
    EXPECT_EQ(project->Download(), PackageInfo::CANCELLED);
    EXPECT_TRUE(communication->Downloads().empty());
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].get<std::string>("id"), "71");
    EXPECT_EQ(reports[2].get<std::string>("status"), "9");
    EXPECT_EQ(Rows(), "1 0");  // the walk saves the execution row again; the destructor deletes it
    project.reset();
    EXPECT_EQ(Rows(), "0 0");
}

TEST_F(ProjectTest, AnUpdateProjectGivesEveryPackageTheStatusOfTheOneRun) {
    auto update = WithPackages({{1, PackageInfo::COPIED}, {2, PackageInfo::COPIED}});
    update.projectType = ExecutionInfo::UPDATE;
    for (auto& package : update.packages) package.packageType = 1;  // no performer for updates
    auto project = Build(update);
    project->Execute();
    EXPECT_EQ(Sql("SELECT group_concat(PackageStatus) FROM DELVAR_EXECUTION_PACKAGE;"), "7,7");
    EXPECT_EQ(project->GetExecutionInfo().status, ExecutionInfo::FAILED);
    EXPECT_EQ(Reports().back().get<std::string>("errorMessage"), "Unsupported package type for Updates");
    EXPECT_EQ(Cleanup(), "15");
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(ProjectTest, UpdateProjectsRunThroughThePatchPerformers) {
    // A patch package is downloaded and checked like any other, and its run ends with errors here.
    auto patch = WithPackages({{1, PackageInfo::INITIAL}});
    patch.projectType = ExecutionInfo::UPDATE;
    patch.packages[0].packageType = PackageInfo::PATCH;
    auto project = Build(patch);
    Serve(PROJECT_SCRIPT, true, "p71.sh");
    ASSERT_EQ(project->Download(), PackageInfo::COPIED);
    project->Execute();
    EXPECT_EQ(Sql("SELECT PackageStatus FROM DELVAR_EXECUTION_PACKAGE WHERE PackageId=71;"), "7");
    EXPECT_EQ(project->GetExecutionInfo().status, ExecutionInfo::FAILED);
    project.reset();

    // A light patch has no file: no download, and it keeps 11 (sent as 4) through its run.
    auto light = WithPackages({{1, PackageInfo::INITIAL}});
    light.id = 33;
    light.projectType = ExecutionInfo::UPDATE;
    light.packages[0].id = 90;
    light.packages[0].packageType = PackageInfo::LIGHT_PATCH;
    const auto before = Reports().size();
    auto second = Build(light);
    EXPECT_EQ(second->Download(), PackageInfo::COPIED);
    EXPECT_EQ(communication->Downloads().size(), 1u);  // only the patch's
    second->Execute();
    std::vector<std::string> statuses;
    const auto reports = Reports();
    for (std::size_t i = before; i < reports.size(); ++i) statuses.push_back(reports[i].get<std::string>("status"));
    EXPECT_EQ(statuses, (std::vector<std::string>{"2", "4", "5", "4"}));
    EXPECT_EQ(second->GetExecutionInfo().status, ExecutionInfo::COMPLETED);
}

TEST_F(ProjectTest, TheLastStatusSumsUpThePackagesAndOnlyFinishedExecutionsLoseTheirRows) {
    struct Case {
        std::string name;
        std::vector<std::int32_t> statuses;
        std::int32_t executionStatus;
        PackageInfo::Status expected;
    };
    const std::vector<Case> cases = {
        {"3 and 12", {3, 12}, 1, PackageInfo::DOWNLOAD_GIVEN_UP}, {"2 and 3", {2, 3}, 1, PackageInfo::INITIAL},
        {"11 and 11", {11, 11}, 1, PackageInfo::COPIED},          {"9 wins", {12, 9}, 1, PackageInfo::CANCELLED},
        {"cancelled execution", {11}, 6, PackageInfo::CANCELLED}, {"3 alone", {3, 11}, 1, PackageInfo::DOWNLOAD_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::int64_t, std::int32_t>> packages;
        for (const auto status : c.statuses) packages.emplace_back(static_cast<std::int64_t>(packages.size()), status);
        auto execution = WithPackages(packages);
        execution.status = c.executionStatus;
        EXPECT_EQ(Build(execution)->GetPackageLastStatus(), c.expected);
    }
    Sql("DELETE FROM DELVAR_EXECUTION; DELETE FROM DELVAR_EXECUTION_PACKAGE;");
    for (const std::int32_t status : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(status);
        auto execution = WithPackages({{1, PackageInfo::INITIAL}});
        execution.status = status;
        Build(execution).reset();
        const bool deleted = status == 3 || status == 4 || status == 6;
        EXPECT_EQ(Rows(), deleted ? "0 0" : "1 1");
        Sql("DELETE FROM DELVAR_EXECUTION; DELETE FROM DELVAR_EXECUTION_PACKAGE;");
    }
    EXPECT_EQ(Messages(root, "Execution 31 will be not deleted in database, it will be deleted when complete!").size(),
              8u);  // 1, 2 and 5 here, and the five still downloading of the first table
}

}  // namespace
