// The workstation agent's installer taken from the stand-in over TLS on loopback through the real
// communication system: the published digest travels with the download and is checked there.
#include "Base/Common/Security/Sha256.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Modules/HELVIO/KONTREL/DownloadAgent.h"
#include "Modules/HELVIO/KONTREL/KontrelAgentConfiguration.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"
#include "Tests/Helvio/RecordingAgentTools.h"

#include <filesystem>

namespace {

using Json = nlohmann::json;
using Korvel::Helvio::DownloadAgent;
namespace fs = std::filesystem;
namespace Platform = Korvel::Common::Platform;

constexpr const char* PUBLISHED = "the published installer";
constexpr const char* SERVED = "other bytes in its place";

class HelvioDownloadTest : public Korvel::Testing::ClientManagerFixture {
protected:
    // Fewer lines than the fixture's level 7: the TLS exchange alone would rotate the log file
    // away from under the lines the test looks for.
    HelvioDownloadTest() {
        Korvel::Testing::LogAtLevel(4);
        previous = Platform::ReplaceRemoteSupport({nullptr, tools});
    }
    ~HelvioDownloadTest() override { Platform::ReplaceRemoteSupport(previous); }

    std::shared_ptr<Korvel::Testing::RecordingAgentTools> tools =
        std::make_shared<Korvel::Testing::RecordingAgentTools>(root.Root());
    Platform::RemoteSupportServices previous;
};

TEST_F(HelvioDownloadTest, BytesOtherThanThePublishedDigestAreDeletedByTheDownloadAndNeverInstalled) {
    root.hostFacts->freeSpace[root.Root()] = 1ULL << 30;
    const Json version = {{"version", "2.1"},
                          {"fileName", "Kontrel.pkg"},
                          {"modificationDate", "2020-01-01T00:00:00Z"},
                          {"sha256", Korvel::Common::Sha256OfText(PUBLISHED)}};
    auto facade = FileProviderFacade(
        Json{{"GET /kontrel/version", {{"text", version.dump()}}},
             {"GET /kontrel",
              {{"text", SERVED}, {"headers", {{"Content-Disposition", "attachment; filename=\"k.pkg\""}}}}}});
    ASSERT_TRUE(Korvel::Helvio::HelvioDataSourceV2::SetKontrelDataValue(facadeNode->Url("/kontrel"), true));
    Korvel::Common::CommunicationsInfo communications;
    // On a loaded machine an attempt may also end in a transfer error; a few attempts reach the check.
    for (int attempt = 0; attempt < 3 && LogCount("Downloaded file digest mismatch") == 0; ++attempt)
        EXPECT_FALSE(Korvel::Helvio::KontrelAgentConfiguration::ConfigureKontrelAgent(communications, facade));
    EXPECT_EQ(LogCount("Downloaded file digest mismatch"), 1u);
    EXPECT_GE(LogCount("KONTREL agent installation did not start download response is not valid"), 1u);
    // The module's own check before the installer never saw a file.
    EXPECT_EQ(LogCount("the installer's digest differs from the published one"), 0u);
    EXPECT_TRUE(tools->calls.empty());
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(DownloadAgent::DownloadFolder() / "2.1", error)) << error.message();
}

}  // namespace
