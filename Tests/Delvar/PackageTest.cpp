#include "Tests/Delvar/DelvarPackageTesting.h"

#include <sys/stat.h>

namespace {

using namespace Korvel::Delvar;
using Korvel::Common::RemoteFileStatus;
using Korvel::Testing::DelvarCommunication;
using Korvel::Testing::Json;
using Korvel::Testing::Messages;
using Korvel::Testing::ReadFile;
using Korvel::Testing::WriteFile;
namespace fs = std::filesystem;

constexpr const char* SCRIPT = "echo delivered\n";

class PackageTest : public Korvel::Testing::DelvarPackageFixture {
protected:
    std::size_t Count(const std::string& text) const { return Messages(root, text).size(); }
    std::string Mode(const fs::path& path) const {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        char text[8];
        std::snprintf(text, sizeof text, "%04o", info.st_mode & 07777);
        return std::string(text) + (info.st_uid == 0 ? " root" : " other");
    }
    std::string HashRow(std::int64_t id = 57) {
        return Sql("SELECT Verified || ' ' || Sha256 FROM DELVAR_PACKAGE_HASH WHERE PackageId=" + std::to_string(id) +
                   ";");
    }
    // The copy downloaded and ready to run: status 11.
    std::unique_ptr<Korvel::Delvar::Package> Downloaded(bool withDigest = true) {
        auto package = Make(Info());
        Serve(SCRIPT, withDigest);
        EXPECT_EQ(package->Download(execution), PackageInfo::COPIED);
        return package;
    }
    fs::path Copy() const { return ExecutionFolder() / "p.sh"; }
    void AnswerRun() { root.commandRunner->Answer("sh -C " + Copy().string(), "", 0); }
};

TEST_F(PackageTest, AFirstDownloadIsCheckedCopiedIntoAPrivateExecutionFolderAndItsDigestStored) {
    auto package = Downloaded();
    const auto downloads = communication->Downloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(static_cast<int>(downloads[0].type), 0);
    EXPECT_EQ(downloads[0].path, DownloadFolder().string());
    EXPECT_EQ(downloads[0].id, 57);
    EXPECT_EQ(downloads[0].expectedLength, std::optional<std::uint64_t>(std::strlen(SCRIPT)));
    EXPECT_EQ(downloads[0].expectedSha256, Korvel::Common::Sha256OfText(SCRIPT));
    EXPECT_EQ(Count("because there is not file in download folder " + (DownloadFolder() / "p.sh").string()), 1u);
    EXPECT_EQ(ReadFile(Copy()), SCRIPT);
    EXPECT_EQ(package->GetPackageInfo().path, Copy().string());
    EXPECT_EQ(HashRow(), "1 " + Korvel::Common::Sha256OfText(SCRIPT));
    EXPECT_EQ(ReportedStatuses(), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(Mode(ExecutionFolder().parent_path()), "0711 root");
    EXPECT_EQ(Mode(ExecutionFolder()), "0711 root");
    EXPECT_EQ(Mode(Copy()), "0700 root");
    EXPECT_EQ(Mode(DownloadFolder()), "0700 root");
    EXPECT_EQ(Sql("SELECT PackageStatus FROM DELVAR_EXECUTION_PACKAGE WHERE PackageId=57;"), "1");  // the runner saves

    // Without a digest in the record: the size is still asked for, the provider's digest is kept.
    fs::remove_all(DownloadFolder());
    auto unverified = Make(Info(58));
    Serve(SCRIPT, false);
    EXPECT_EQ(unverified->Download(execution), PackageInfo::COPIED);
    EXPECT_EQ(communication->Downloads().back().expectedLength, std::optional<std::uint64_t>(std::strlen(SCRIPT)));
    EXPECT_FALSE(communication->Downloads().back().expectedSha256);
    EXPECT_EQ(HashRow(58), "0 " + Korvel::Common::Sha256OfText(SCRIPT));
}

TEST_F(PackageTest, AFileInTheDownloadFolderIsReusedOnlyWhenItIsTheServersFile) {
    struct Case {
        std::string name;
        std::string local;  // content of p.sh in the download folder ("" none, "link" a link to SCRIPT)
        bool withDigest;
        time_t serverTime;
        std::string serverName;
        bool reused;
        std::string line;
    };
    const time_t future = std::time(nullptr) + 86400;
    const std::vector<Case> cases = {
        {"same file", SCRIPT, true, OLD_SERVER_TIME, "p.sh", true, "is the same as the server's file"},
        {"same size, other digest", "echo different\n", true, OLD_SERVER_TIME, "p.sh", false, "a different digest"},
        {"a link", "link", true, OLD_SERVER_TIME, "p.sh", false, "is not a regular file"},
        {"server newer", SCRIPT, true, future, "p.sh", false, "due to old creation date: " + std::to_string(future)},
        {"other size", "echo x\n", true, OLD_SERVER_TIME, "p.sh", false,
         "due to different file sizes: " + std::to_string(std::strlen(SCRIPT)) + " is different to 7"},
        {"no digest, same file", SCRIPT, false, OLD_SERVER_TIME, "p.sh", true, "is the same as the server's file"},
        {"no digest, a link", "link", false, OLD_SERVER_TIME, "p.sh", false, "is not a regular file"},
        {"quoted name", SCRIPT, true, OLD_SERVER_TIME, "\"p.sh\"", true, "is the same as the server's file"},
        {"climbing name", SCRIPT, true, OLD_SERVER_TIME, "../../x", false, "is not a plain file name"},
        {"name with a folder", SCRIPT, true, OLD_SERVER_TIME, "a/b", false, "is not a plain file name"},
        {"empty name", SCRIPT, true, OLD_SERVER_TIME, "", false, "is not a plain file name"},
        {"dot", SCRIPT, true, OLD_SERVER_TIME, ".", false, "is not a plain file name"},
        {"dot dot", SCRIPT, true, OLD_SERVER_TIME, "..", false, "is not a plain file name"},
    };
    std::int64_t id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(DownloadFolder());
        fs::create_directories(DownloadFolder());
        if (c.local == "link") {
            WriteFile(root.Root() / "elsewhere.sh", SCRIPT);
            fs::create_symlink(root.Root() / "elsewhere.sh", DownloadFolder() / "p.sh");
        } else {
            WriteFile(DownloadFolder() / "p.sh", c.local);
        }
        const auto before = communication->Downloads().size();
        const auto lines = Count(c.line);
        auto package = Make(Info(++id));
        communication->ScriptFileInformation({Record(SCRIPT, c.withDigest, c.serverName, c.serverTime)});
        communication->ScriptFileClassification({RemoteFileStatus::NewVersionOnServer});
        DelvarCommunication::PackageDownload download;
        download.name = "p.sh";
        download.content = SCRIPT;
        communication->ScriptPackageDownloads({download});
        EXPECT_EQ(package->Download(execution), PackageInfo::COPIED);
        EXPECT_EQ(communication->Downloads().size(), before + (c.reused ? 0 : 1));
        EXPECT_EQ(Count(c.line), lines + 1);
        EXPECT_EQ(ReadFile(Copy()), SCRIPT);
        EXPECT_EQ(HashRow(id), (c.withDigest ? "1 " : "0 ") + Korvel::Common::Sha256OfText(SCRIPT));
        if (c.reused) {
            EXPECT_EQ(Reports().back().get<std::string>("errorMessage"),
                      "The file was not downloaded, because It was found in Agent_s folder");
        }
        if (c.line == "is not a plain file name") {
            EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), c.line).back().level, "ERR");
        }
    }
}

TEST_F(PackageTest, EveryFailedAttemptIsReportedAsThreeWithItsReason) {
    struct Case {
        std::string name;
        std::function<void()> script;
        std::string line;
        std::string message;  // the error message reported, "" for none
    };
    const std::vector<Case> cases = {
        {"no record", [] {}, "It was not possible to get remote file information for package, rescheduling download",
         ""},
        {"classified 0",
         [this] {
             communication->ScriptFileInformation({Record(SCRIPT)});
             communication->ScriptFileClassification({RemoteFileStatus::Unknown});
         },
         "ReScheduling the download of package", ""},
        {"classified 1",
         [this] {
             communication->ScriptFileInformation({Record(SCRIPT)});
             communication->ScriptFileClassification({RemoteFileStatus::UpdatingOnServer});
         },
         "ReScheduling the download of package", ""},
        {"classified 3",
         [this] {
             communication->ScriptFileInformation({Record(SCRIPT)});
             communication->ScriptFileClassification({RemoteFileStatus::NotFoundOnServer});
         },
         "ReScheduling the download of package", ""},
        {"no space",
         [this] {
             root.hostFacts->freeSpace[root.Root()] = 4;
             communication->ScriptFileInformation({Record(SCRIPT)});
             communication->ScriptFileClassification({RemoteFileStatus::NewVersionOnServer});
         },
         "there is not enough disk space for this run. File p.sh size 15", "There is not enough disk space"},
        {"no download",
         [this] {
             communication->ScriptFileInformation({Record(SCRIPT)});
             communication->ScriptFileClassification({RemoteFileStatus::NewVersionOnServer});
         },
         "Package p.sh can't be downloaded", ""},
        {"download throws",
         [this] {
             Serve(SCRIPT);
             DelvarCommunication::PackageDownload thrown;
             thrown.kind = DelvarCommunication::PackageDownload::Throw;
             thrown.error = "connection reset";
             communication->ScriptPackageDownloads({thrown});
         },
         "An exception occurred error:connection reset , it is taken as a download error", ""},
        {"digest mismatch",
         [this] {
             communication->ScriptFileInformation({Record("echo other text\n")});
             communication->ScriptFileClassification({RemoteFileStatus::NewVersionOnServer});
             DelvarCommunication::PackageDownload served;
             served.name = "p.sh";
             served.content = "echo changed text\n";
             communication->ScriptPackageDownloads({served});
         },
         "Package p.sh can't be downloaded", ""},
    };
    std::int64_t id = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.hostFacts->freeSpace[root.Root()] = 1ULL << 30;
        c.script();
        const auto lines = Count(c.line);
        const auto reports = Reports().size();
        auto package = Make(Info(++id));
        EXPECT_EQ(package->Download(execution), PackageInfo::DOWNLOAD_ERROR);
        // The classification's refusal is logged when it is seen and again when the attempt is rescheduled.
        EXPECT_EQ(Count(c.line) - lines, c.name.starts_with("classified") ? 2u : 1u);
        EXPECT_EQ(package->GetPackageInfo().downloadRetries, 1);
        EXPECT_EQ(Count("Failed to download package p.sh on attempt 1/5, it will be rescheduled"), id - 200);
        const auto sent = Reports();
        ASSERT_EQ(sent.size(), reports + 2);
        EXPECT_EQ(sent[reports].get<std::string>("status"), "2");
        EXPECT_EQ(sent[reports + 1].get<std::string>("status"), "3");
        EXPECT_EQ(sent[reports].get<std::string>("errorMessage") + sent[reports + 1].get<std::string>("errorMessage"),
                  c.message);
        EXPECT_FALSE(fs::exists(DownloadFolder() / "p.sh"));
    }
}

TEST_F(PackageTest, RetriesAreBoundedByCountAndByTimeAndAGrowingDownloadIsNotCounted) {
    fs::create_directories(DownloadFolder());
    WriteFile(DownloadFolder() / "57.Download0", "stale");
    auto package = Make(Info());
    const auto fail = [this] {
        communication->ScriptFileInformation({Record(SCRIPT)});
        communication->ScriptFileClassification({RemoteFileStatus::NewVersionOnServer});
    };
    for (int attempt = 1; attempt <= 4; ++attempt) {
        fail();
        EXPECT_EQ(package->Download(execution), PackageInfo::DOWNLOAD_ERROR) << attempt;
        EXPECT_EQ(Count("Failed to download package p.sh on attempt " + std::to_string(attempt) +
                        "/5, it will be rescheduled"),
                  1u);
        if (attempt == 1) {
            EXPECT_FALSE(fs::exists(DownloadFolder() / "57.Download0"));  // the stale file went
        }
    }
    // A grown partial file is resumed, not deleted, and the attempt is not counted.
    WriteFile(DownloadFolder() / "57.Download0", std::string(10, 'x'));
    Serve(SCRIPT);
    DelvarCommunication::PackageDownload grow;
    grow.kind = DelvarCommunication::PackageDownload::Grow;
    grow.growBy = 10;
    communication->ScriptPackageDownloads({grow});
    EXPECT_EQ(package->Download(execution), PackageInfo::DOWNLOAD_ERROR);
    EXPECT_EQ(Count("Package p.sh download advanced from 10 to 20 bytes, retry attempt not increased"), 1u);
    EXPECT_EQ(Count("Package p.sh will be rescheduled without increasing retries (next attempt 5/5)"), 1u);
    EXPECT_EQ(package->GetPackageInfo().downloadRetries, 4);

    fail();
    EXPECT_EQ(package->Download(execution), PackageInfo::DOWNLOAD_GIVEN_UP);
    EXPECT_EQ(package->GetPackageInfo().errorMessage, "");  // sent with the report
    EXPECT_EQ(Reports().back().get<std::string>("status"), "12");
    EXPECT_EQ(Reports().back().get<std::string>("errorMessage"), "Max retries for download package was reached");

    // A download that keeps growing for the whole window is given up too.
    auto growing = Make(Info(60));
    for (int hour = 0; hour <= 8; ++hour) {
        Serve(SCRIPT);
        communication->ScriptPackageDownloads({grow});
        const auto status = growing->Download(execution);
        EXPECT_EQ(status, hour < 8 ? PackageInfo::DOWNLOAD_ERROR : PackageInfo::DOWNLOAD_GIVEN_UP) << hour;
        root.clock->Advance(std::chrono::hours(1));
    }
    EXPECT_EQ(Reports().back().get<std::string>("errorMessage"),
              "Max retry time window for download package was reached");
    EXPECT_EQ(growing->GetPackageInfo().downloadRetries, 0);
}

TEST_F(PackageTest, ReportsCarryOnePackageMappedStatusesTheClockAndAMessageOnce) {
    auto package = Make(Info());
    package->SetAndSendPackageStatus(execution, PackageInfo::COPIED, "Instalación lista");
    package->SendPackageStatus(execution, PackageInfo::EXECUTING);
    const auto queued = communication->Queued();
    ASSERT_EQ(queued.size(), 2u);
    for (const auto& request : queued) {
        EXPECT_EQ(request.actionCode, 8001u);
        EXPECT_EQ(request.applicationCode, 8u);
        EXPECT_EQ(request.guid, std::optional<std::string>(GUID));
        const auto document = Json(std::string(request.message.utf8_str()));
        EXPECT_EQ(document.get<std::string>("id"), "31");
        EXPECT_EQ(document.get_child("packages").size(), 1u);
    }
    const std::string clock =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count());
    const auto reports = Reports();
    EXPECT_EQ(reports[0].get<std::string>("status"), "4");
    EXPECT_EQ(reports[0].get<std::string>("errorMessage"), "Instalacion lista");
    EXPECT_EQ(reports[0].get<std::string>("executionStart"), clock);
    EXPECT_EQ(reports[0].get<std::string>("executionFinish"), clock);
    EXPECT_EQ(reports[1].get<std::string>("status"), "5");
    EXPECT_EQ(reports[1].get<std::string>("errorMessage"), "");
    // Every value is a JSON string, as the property-tree writer gives them.
    EXPECT_EQ(Korvel::Testing::Jq(root.Root(), std::string(queued[1].message.utf8_str()), ".packages[0].status"),
              "\"5\"");
    EXPECT_EQ(LogText(root).find(GUID), std::string::npos);

    // A package without a file: 2, then 11 (sent as 4), and nothing is downloaded.
    auto info = Info(61);
    info.packageType = PackageInfo::LIGHT_PATCH;
    auto patch = Make(info);
    EXPECT_EQ(patch->Download(execution), PackageInfo::COPIED);
    EXPECT_TRUE(communication->Downloads().empty());
    const auto last = Reports();
    EXPECT_EQ(last[last.size() - 2].get<std::string>("status"), "2");
    EXPECT_EQ(last.back().get<std::string>("status"), "4");
}

TEST_F(PackageTest, TheCopyRunsOnlyAfterItsRecheckAndEachOutcomeIsReported) {
    auto package = Downloaded();
    AnswerRun();
    EXPECT_EQ(package->Execute(execution), PackageInfo::EXECUTED);
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{"sh -C " + Copy().string()}));
    EXPECT_EQ(ReportedStatuses(), (std::vector<std::string>{"2", "4", "5", "6"}));
    EXPECT_EQ(Sql("SELECT PackageStatus FROM DELVAR_EXECUTION_PACKAGE WHERE PackageId=57;"), "6");
    // Already processed: only reported again.
    EXPECT_EQ(package->Execute(execution), PackageInfo::EXECUTED);
    EXPECT_EQ(root.commandRunner->Calls().size(), 1u);
    EXPECT_EQ(ReportedStatuses().back(), "6");

    auto idle = Downloaded();
    auto info = idle->GetPackageInfo();
    info.executable = false;
    auto notExecutable = Make(info);
    EXPECT_EQ(notExecutable->Execute(execution), PackageInfo::NOT_EXECUTED);
    EXPECT_EQ(ReportedStatuses().back(), "10");

    auto cancelled = Downloaded();
    cancelled->Cancel(execution);
    const auto reports = Reports().size();
    EXPECT_EQ(cancelled->Execute(execution), PackageInfo::CANCELLED);
    EXPECT_EQ(Reports().size(), reports + 1);  // already 9: reported once more, nothing run
    EXPECT_EQ(ReportedStatuses().back(), "9");
    EXPECT_EQ(root.commandRunner->Calls().size(), 1u);

    // Type 4 is fetched by nobody: there is no copy to check, and outside an update the package
    // performer finds no command for it (10, which does not end the walk); nothing runs.
    auto info4 = Info(63);
    info4.packageType = 4;
    auto fileless = Make(info4);
    EXPECT_EQ(fileless->Download(execution), PackageInfo::COPIED);
    EXPECT_EQ(fileless->Execute(execution), PackageInfo::NOT_EXECUTED);
    EXPECT_EQ(Reports().back().get<std::string>("errorMessage"), "Invalid extension for this OS");
    EXPECT_EQ(root.commandRunner->Calls().size(), 1u);
}

// The service stopped while a credential user had the copy: at the next run the copy becomes the
// service's own again (a new file, 0700) before its check, and runs only when it is unchanged.
TEST_F(PackageTest, ACopyLeftWithACredentialUserIsTakenBackBeforeItsCheck) {
    constexpr uid_t NOBODY = 65534;
    auto left = Downloaded();
    ASSERT_EQ(::chmod(Copy().c_str(), 0500), 0);
    ASSERT_EQ(::chown(Copy().c_str(), NOBODY, NOBODY), 0);
    struct stat before {};
    ASSERT_EQ(::stat(Copy().c_str(), &before), 0);
    AnswerRun();
    EXPECT_EQ(left->Execute(execution), PackageInfo::EXECUTED);
    EXPECT_EQ(root.commandRunner->Calls().size(), 1u);
    struct stat after {};
    ASSERT_EQ(::stat(Copy().c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0700u);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(Korvel::Testing::ReadFile(Copy()), SCRIPT);
    for (const auto& entry : fs::directory_iterator(ExecutionFolder())) EXPECT_EQ(entry.path().filename(), "p.sh");

    // Changed by that user: taken back all the same, then refused by its digest.
    fs::remove_all(ExecutionFolder());
    auto changed = Downloaded();
    WriteFile(Copy(), "rm -rf /\n");
    ASSERT_EQ(::chown(Copy().c_str(), NOBODY, NOBODY), 0);
    EXPECT_EQ(changed->Execute(execution), PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(Count("Package p.sh verification failed: the copy's SHA-256"), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Copy())));
    EXPECT_EQ(root.commandRunner->Calls().size(), 1u);
}

// The service stopped after it had moved a copy out of the folder an older version used, before
// the new path was stored: the moved copy is found, checked and run.
TEST_F(PackageTest, ACopyMovedFromTheFormerFolderBeforeItsPathWasStoredRuns) {
    Downloaded();
    auto info = Info();
    info.status = PackageInfo::COPIED;
    info.path = (root.ServiceDir("temp") / "Executions" / "31" / "p.sh").string();
    auto restarted = Make(info);
    AnswerRun();
    EXPECT_EQ(restarted->Execute(execution), PackageInfo::EXECUTED);
    EXPECT_EQ(restarted->GetPackageInfo().path, Copy().string());
    EXPECT_EQ(DataSource(factory.database).GetPackagesByExecution(31).at(0).path, Copy().string());
}

// A copy the older version left open (0755) is owner-only once it lies in the crossable execution
// folder, even when no performer then narrows it (no performer for this package in an update).
TEST_F(PackageTest, AFormerCopyLeftOpenIsOwnerOnlyInTheExecutionFolder) {
    Downloaded();
    const fs::path former = root.ServiceDir("temp") / "Executions" / "31";
    fs::create_directories(former);
    fs::rename(Copy(), former / "p.sh");
    fs::permissions(former / "p.sh", fs::perms(0755));
    auto info = Info();
    info.status = PackageInfo::COPIED;
    info.path = (former / "p.sh").string();
    auto restarted = Make(info);
    auto update = execution;
    update.projectType = ExecutionInfo::UPDATE;
    EXPECT_EQ(restarted->Execute(update), PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(Reports().back().get<std::string>("errorMessage"), "Unsupported package type for Updates");
    EXPECT_EQ(fs::symlink_status(Copy()).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(former));
}

TEST_F(PackageTest, ACopyChangedAfterItsDownloadIsDeletedAndNeverRun) {
    struct Case {
        std::string name;
        std::function<void()> tamper;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"changed", [this] { WriteFile(Copy(), "rm -rf /\n"); },
         "the copy's SHA-256 " + Korvel::Common::Sha256OfText("rm -rf /\n") + " is not the stored " +
             Korvel::Common::Sha256OfText(SCRIPT)},
        {"a link",
         [this] {
             WriteFile(root.Root() / "other.sh", SCRIPT);
             fs::remove(Copy());
             fs::create_symlink(root.Root() / "other.sh", Copy());
         },
         "the execution folder or the copy is not private to the service"},
        {"group-writable", [this] { fs::permissions(Copy(), fs::perms::group_write, fs::perm_options::add); },
         "the execution folder or the copy is not private to the service"},
        {"no digest row", [this] { Sql("DELETE FROM DELVAR_PACKAGE_HASH;"); }, "no digest was stored for its copy"},
        {"folder opened",
         [this] { fs::permissions(ExecutionFolder(), fs::perms::others_write, fs::perm_options::add); },
         "the execution folder or the copy is not private to the service"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(ExecutionFolder());
        auto package = Downloaded();
        c.tamper();
        const auto failures = Count("Package p.sh verification failed: " + c.reason);
        EXPECT_EQ(package->Execute(execution), PackageInfo::EXECUTED_WITH_ERRORS);
        EXPECT_EQ(Count("Package p.sh verification failed: " + c.reason), failures + 1);
        EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "verification failed").back().level, "ERR");
        EXPECT_EQ(Reports().back().get<std::string>("status"), "7");
        EXPECT_EQ(Reports().back().get<std::string>("errorMessage"), "Package verification failed");
        EXPECT_FALSE(fs::exists(fs::symlink_status(Copy())));
        EXPECT_TRUE(root.commandRunner->Calls().empty());
    }

    // Without a digest from the server: one warning, then the run.
    fs::remove_all(ExecutionFolder());
    fs::remove_all(DownloadFolder());
    auto unverified = Downloaded(false);
    AnswerRun();
    EXPECT_EQ(unverified->Execute(execution), PackageInfo::EXECUTED);
    const auto warned = Korvel::Testing::FindLogLines(root.LogFile(), "not verified by digest");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, "WRN");
    EXPECT_NE(warned[0].message.find("Package p.sh not verified by digest: the server sent none"), std::string::npos);
}

TEST_F(PackageTest, AnExecutionFolderThatCannotBeMadeGivesSeven) {
    fs::create_directories(ExecutionFolder().parent_path());
    WriteFile(ExecutionFolder(), "a file where the folder must be");
    auto package = Make(Info());
    Serve(SCRIPT);
    EXPECT_EQ(package->Download(execution), PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(Count("Can't create the required directories for execution " + ExecutionFolder().string() +
                    ", error message: "),
              1u);
    EXPECT_EQ(Reports().back().get<std::string>("status"), "7");

    // An existing folder that others may write is refused the same way.
    fs::remove(ExecutionFolder());
    fs::create_directory(ExecutionFolder());
    fs::permissions(ExecutionFolder(), fs::perms::all, fs::perm_options::replace);
    auto second = Make(Info(62));
    Serve(SCRIPT);
    EXPECT_EQ(second->Download(execution), PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(Count("Can't create the required directories for execution "), 2u);
    EXPECT_FALSE(fs::exists(Copy()));
}

}  // namespace
