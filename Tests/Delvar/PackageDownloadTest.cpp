// A package taken from the management-server stand-in over TLS on loopback through the real
// communication system: HEAD record with size, date and SHA-256, GET, digest, copy.
#include "Base/Common/Security/Sha256.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "Modules/DELVAR/DataSource.h"
#include "Modules/DELVAR/Package.h"
#include "Modules/DELVAR/Project.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"

namespace {

using Json = nlohmann::json;
using namespace Korvel::Delvar;
using Korvel::Testing::ReadFile;
namespace fs = std::filesystem;

constexpr const char* DATE = "Fri, 02 Jan 2026 03:04:05 GMT";
constexpr const char* SCRIPT = "echo from the stand-in\n";

class PackageDownloadTest : public Korvel::Testing::ClientManagerFixture {
protected:
    // Fewer lines than the fixture's level 7: the TLS exchange alone would rotate the log file
    // away from under the lines the test looks for.
    PackageDownloadTest() { Korvel::Testing::LogAtLevel(4); }

    static Json Head(const std::string& digestPiece) {
        return {{"headers",
                 {{"Content-Disposition", "attachment; filename=\"p.sh\"; size=" + std::to_string(std::strlen(SCRIPT)) +
                                              "; modification-date=\"" + DATE + "\"" + digestPiece}}}};
    }
    static Json Body(const std::string& text) {
        return {{"text", text}, {"headers", {{"Content-Disposition", "attachment; filename=\"p.sh\""}}}};
    }
    std::unique_ptr<Package> Make(std::shared_ptr<Korvel::CORE::CommunicationSystem> facade) {
        PackageInfo info;
        info.id = 57;
        info.name = "p.sh";
        info.order = 1;
        info.executionId = execution.id;
        info.executable = true;
        info.packageType = PackageInfo::SH;
        return std::make_unique<Package>(info, Project::GetDownloadDirectory(), Project::GetExecutionDirectory(31),
                                         facade, database, identity, performers);
    }
    std::size_t Count(const std::string& method) const {
        std::size_t count = 0;
        for (const auto& request : RequestsTo(*facadeNode, "/CommunicationNodeV2/Package/57"))
            if (request.at("method") == method) ++count;
        return count;
    }

    ExecutionInfo execution = [] {
        ExecutionInfo made;
        made.id = 31;
        made.projectId = 9;
        made.projectType = 1;
        return made;
    }();
    std::shared_ptr<PerformerFactory> performers = std::make_shared<PerformerFactory>();
};

TEST_F(PackageDownloadTest, TheServersDigestTravelsWithTheDownloadAndTheCopyIsKept) {
    const std::string digest = Korvel::Common::Sha256OfText(SCRIPT);
    root.hostFacts->freeSpace[root.Root()] = 1ULL << 30;
    auto facade = FileProviderFacade(Json{{"HEAD /CommunicationNodeV2/Package/57", Head("; sha256=" + digest)},
                                          {"GET /CommunicationNodeV2/Package/57", Body(SCRIPT)}});
    auto package = Make(facade);
    ASSERT_EQ(package->Download(execution), PackageInfo::COPIED);
    EXPECT_EQ(ReadFile(Project::GetExecutionDirectory(31) / "p.sh"), SCRIPT);
    EXPECT_EQ(DataSource(database).GetPackageHash(31, 57), (PackageHash{digest, true}));
    EXPECT_EQ(Count("HEAD"), 1u);
    EXPECT_EQ(Count("GET"), 1u);
    // The file in the download folder is the server's: taken again without a GET.
    auto again = Make(facade);
    ASSERT_EQ(again->Download(execution), PackageInfo::COPIED);
    EXPECT_EQ(Count("GET"), 1u);
    EXPECT_EQ(Count("HEAD"), 2u);
}

TEST_F(PackageDownloadTest, AFileThatDoesNotMatchTheServersDigestIsDeletedAndCounted) {
    root.hostFacts->freeSpace[root.Root()] = 1ULL << 30;
    auto facade =
        FileProviderFacade(Json{{"HEAD /CommunicationNodeV2/Package/57", Head("; sha256=" + std::string(64, 'a'))},
                                {"GET /CommunicationNodeV2/Package/57", Body(SCRIPT)}});
    auto package = Make(facade);
    // On a loaded machine an attempt may also end in a transfer error; a few attempts reach the check.
    int attempts = 0;
    while (attempts < 3 && LogCount("Downloaded file digest mismatch") == 0) {
        EXPECT_EQ(package->Download(execution), PackageInfo::DOWNLOAD_ERROR);
        ++attempts;
        EXPECT_EQ(package->GetPackageInfo().downloadRetries, attempts);
        EXPECT_FALSE(fs::exists(Project::GetDownloadDirectory() / "p.sh"));
        EXPECT_FALSE(fs::exists(Project::GetExecutionDirectory(31) / "p.sh"));
    }
    EXPECT_EQ(LogCount("Downloaded file digest mismatch"), 1u);
    EXPECT_FALSE(DataSource(database).GetPackageHash(31, 57));
}

}  // namespace
