#include "Modules/DELVAR/Performers/PackageRegKeyPerformer.h"
#include "Modules/DELVAR/Performers/PatchLitePerformer.h"
#include "Modules/DELVAR/Performers/PatchPerformer.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"

namespace {

using namespace Korvel::Delvar;
using Korvel::Testing::WriteFile;
namespace fs = std::filesystem;

class PatchPerformersTest : public testing::Test {
protected:
    PatchPerformersTest() {
        Korvel::Testing::LogAtLevel(7);
        fs::create_directories(execution);
        WriteFile(execution / "patch.bin", "patch");
    }
    PackageInfo Package(std::int32_t status = PackageInfo::COPIED) const {
        PackageInfo package;
        package.id = 9;
        package.name = "Patch";
        package.path = (execution / "patch.bin").string();
        package.status = status;
        return package;
    }
    std::vector<Korvel::Testing::LogLine> Lines(const std::string& text) const {
        return Korvel::Testing::FindLogLines(root.LogFile(), text);
    }

    Korvel::Testing::TestRoot root;
    fs::path execution = root.Root() / "Executions" / "3";
};

TEST_F(PatchPerformersTest, APatchEndsAtThePipeThatNeverOpens) {
    PatchPerformer performer(Package(), {});
    const auto result = performer();
    EXPECT_EQ(result.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(result.errorMessage, "Cannot open a communication pipe");
    EXPECT_FALSE(performer.MustReboot());
    const auto notPorted = Lines(PatchPerformer::NOT_PORTED);
    ASSERT_EQ(notPorted.size(), 1u);
    EXPECT_EQ(notPorted[0].level, "DBG");
    ASSERT_EQ(Lines("Cannot open a communication pipe").size(), 1u);
    EXPECT_EQ(Lines("Cannot open a communication pipe")[0].level, "ERR");
    EXPECT_TRUE(root.commandRunner->Calls().empty());
    EXPECT_EQ(fs::status(execution / "patch.bin").permissions(), fs::perms(0700));
}

TEST_F(PatchPerformersTest, ALightPatchOnlySaysItIsNotPortedAndKeepsItsStatus) {
    PatchLitePerformer performer(Package(PackageInfo::COPIED), {});
    performer.Perform();
    performer.PerformUnsafe();
    EXPECT_FALSE(performer.MustReboot());
    const auto result = performer.GetPackageInfo();
    EXPECT_EQ(result.status, PackageInfo::COPIED);
    EXPECT_EQ(result.errorMessage, "");
    const auto lines = Lines(PatchLitePerformer::NOT_PORTED);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) EXPECT_EQ(line.level, "DBG");
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(PatchPerformersTest, RegistryKeysFailOncePerCredential) {
    const std::string once = "\nExecuted with errors \nthe registry keys not work in this OS";
    CredentialInfo first;
    first.userName = "ana";
    CredentialInfo second;
    second.userName = "bob";
    const struct {
        std::string name;
        std::vector<CredentialInfo> credentials;
        std::string message;
    } cases[] = {
        {"no credentials", {}, once},
        {"two credentials", {first, second}, once + once},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageRegKeyPerformer performer(Package(PackageInfo::DOWNLOADED), c.credentials);
        const auto result = performer();
        EXPECT_EQ(result.status, PackageInfo::EXECUTED_WITH_ERRORS);
        EXPECT_EQ(result.errorMessage, c.message);
        EXPECT_FALSE(performer.MustReboot());
    }
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(PatchPerformersTest, TheEnginesStatusesMapToPackageStatuses) {
    const std::vector<std::int32_t> expected = {7, 9, 2, 11, 3, 5, 6, 6, 6, 6, 7, 7};
    for (std::int32_t status = 0; status <= 12; ++status) {
        SCOPED_TRACE(status);
        PatchPerformer performer(Package(PackageInfo::EXECUTING), {});
        PatchStatus report;
        report.status = status;
        report.time = 1700000000 + status;
        performer.ParsePatchStatus(report);
        const auto result = performer.GetPackageInfo();
        EXPECT_EQ(result.status, status < 12 ? expected[static_cast<std::size_t>(status)] : 7);
        EXPECT_EQ(result.errorMessage, "");
        EXPECT_EQ(result.endTime, PackageInfo::TimePoint(std::chrono::seconds(1700000000 + status)));
        const bool final = status == 0 || status == 1 || status == 6 || status == 7 || status == 9 || status == 11;
        EXPECT_EQ(performer.IsPatchFinalStatus(status), final);
    }
    const auto notFound = Lines("Status not found");
    ASSERT_EQ(notFound.size(), 1u);
    EXPECT_EQ(notFound[0].level, "ERR");
}

TEST_F(PatchPerformersTest, AnEngineErrorBringsItsTextAndTheLastLinesOfTheEnginesLog) {
    fs::create_directories(execution / "Logs");
    WriteFile(execution / "Logs" / "DORivuraerCore.log", "core 1\ncore 2\ncore 3\n");
    WriteFile(execution / "Logs" / "DORivura.log", "engine 1\nengine 2\nengine 3\n");
    const std::string core = "core 2\ncore 3";
    const std::string engine = "engine 2\nengine 3";
    const struct {
        std::int32_t status;
        std::int32_t error;
        std::int32_t packageStatus;
        std::string message;
    } cases[] = {
        {6, 0, 6, "kept"},
        {0, 1, 7, "Failed " + core},
        {0, 2, 7, "File corrupted " + engine},
        {0, 3, 7, "File missing " + engine},
        {9, 4, 6, "Download failed " + engine},
        {0, 5, 7, "Language not available " + engine},
        {0, 6, 7, "Error en la comunicacion ipc con DORivura" + engine},
        {0, 7, 7, engine},
        {3, 0, 11, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.error));
        auto package = Package(PackageInfo::EXECUTING);
        package.errorMessage = "kept";
        PatchPerformer performer(package, {});
        PatchStatus report;
        report.status = c.status;
        report.error = c.error;
        performer.ParsePatchStatus(report);
        EXPECT_EQ(performer.GetPackageInfo().status, c.packageStatus);
        EXPECT_EQ(performer.GetPackageInfo().errorMessage, c.message);
    }

    fs::remove(execution / "Logs" / "DORivura.log");
    PatchPerformer performer(Package(PackageInfo::EXECUTING), {});
    PatchStatus report;
    report.status = 9;
    report.error = 4;
    performer.ParsePatchStatus(report);
    EXPECT_EQ(performer.GetPackageInfo().errorMessage, "Download failed Output File Not Found");
}

TEST_F(PatchPerformersTest, TheFactoryMakesThePatchAndRegistryPerformers) {
    const PerformerFactory factory;
    auto patch = Package();
    patch.packageType = PackageInfo::PATCH;
    EXPECT_NE(dynamic_cast<PatchPerformer*>(factory.GetPerformer(patch, {}, 2).get()), nullptr);
    auto lite = Package();
    lite.packageType = PackageInfo::LIGHT_PATCH;
    EXPECT_NE(dynamic_cast<PatchLitePerformer*>(factory.GetPerformer(lite, {}, 2).get()), nullptr);
    auto keys = Package();
    keys.packageActionType = PackageInfo::REGISTRY_KEY;
    EXPECT_NE(dynamic_cast<PackageRegKeyPerformer*>(factory.GetPerformer(keys, {}, 1).get()), nullptr);
}

}  // namespace
