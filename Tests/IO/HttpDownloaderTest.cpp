#include "Base/Common/IO/HttpContentDownloader.h"
#include "Base/Common/IO/HttpDownloader.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestData.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Korvel::Common;
using namespace Korvel::Common::IO;
using namespace Korvel::Testing;
namespace fs = std::filesystem;

namespace {

class Downloads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        LogAtLevel("5");
        served = root.Root() / "served";
        downloads = root.Root() / "downloads";
        fs::create_directories(served);
        fs::create_directories(downloads);
        source = RandomBytes(200000, 11);
        WriteFile(served / "src.bin", source);
        WriteFile(served / "123", source);
        peer = std::make_unique<TestPeer>(TestPeer::Options{GetParam(), "server", served, root.Root() / "peer.log"});
    }

    DownloadFileRequestInfo Request(DownloadFileType type, std::uint32_t id = 1234) const {
        DownloadFileRequestInfo request;
        request.id = id;
        request.type = type;
        request.path = downloads.string();
        return request;
    }

    std::string Url(const std::string& path) const { return peer->BaseUrl() + path; }

    TestRoot root;
    fs::path served, downloads;
    std::string source;
    std::unique_ptr<TestPeer> peer;
};

}  // namespace

TEST_P(Downloads, ContentRequestCarriesAgentFields) {
    HttpContentDownloader facade(Request(DownloadFileType::AgentProfile));
    auto result = facade.GenerateDownload(CommunicationsServerInfo{Url("/body=profile/p?ignored=1"), std::nullopt});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->content, "profile");
    EXPECT_EQ(result->size, 7u);
    EXPECT_TRUE(result->path.empty());
    result = facade.GenerateDownload(CommunicationsServerInfo{Url("/body=x/p"), std::string("acme")});
    ASSERT_TRUE(result);

    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/body=profile/p");
    EXPECT_EQ(TestPeer::Header(requests[0], "Host"), "127.0.0.1");
    EXPECT_EQ(TestPeer::Header(requests[0], "User-Agent"), "Boost.Beast/330");
    EXPECT_TRUE(TestPeer::HasHeader(requests[0], "X-KORVEL-TENANT-ALIAS"));
    EXPECT_EQ(TestPeer::Header(requests[0], "X-KORVEL-TENANT-ALIAS"), "");
    EXPECT_EQ(TestPeer::Header(requests[0], "X_KORVEL_AGENT_VERSION").rfind("9.25.", 0), 0u);
    EXPECT_EQ(TestPeer::Header(requests[1], "X-KORVEL-TENANT-ALIAS"), "acme");
    EXPECT_FALSE(TestPeer::HasHeader(requests[0], "Range"));
}

TEST_P(Downloads, FacadeRefusals) {
    HttpContentDownloader facade(Request(DownloadFileType::AgentProfile));
    EXPECT_FALSE(facade.GenerateDownload(std::nullopt));
    EXPECT_EQ(CountLog(root, "Empty url, download will not start"), 1u);
    EXPECT_FALSE(facade.GenerateDownload(CommunicationsServerInfo{"https://", std::nullopt}));
    EXPECT_FALSE(facade.GenerateDownload(CommunicationsServerInfo{"http://:80/x", std::nullopt}));
    EXPECT_EQ(CountLog(root, "Invalid url, download will not start "), 2u);
    EXPECT_FALSE(facade.GenerateDownload(CommunicationsServerInfo{Url("/status=404/p"), std::nullopt}));
    EXPECT_EQ(CountLog(root, "Error downloading content:  no 200 HTTP status code"), 1u);
    HttpContentDownloader files(Request(DownloadFileType::Policy));
    EXPECT_FALSE(files.GenerateDownload(CommunicationsServerInfo{Url("/status=404/p"), std::nullopt}));
    EXPECT_EQ(CountLog(root, "Error downloading file from " + Url("/status=404/p") + " : Unexpected status code: 404"),
              1u);
    EXPECT_EQ(peer->Requests().size(), 2u);
}

TEST_P(Downloads, FinalNames) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"/disp=attachment%3B%20filename%3D%22setup.pkg%22/src.bin", "setup.pkg"},
        {"/disp=attachment%3B%20filename%3Dplain.pkg/src.bin", "plain.pkg"},
        {"/disp=attachment%3B%20filename%3D..%2Fx.pkg/src.bin", "x.pkg"},
        {"/disp=attachment%3B%20filename%3D..%2F..%2Fetc%2Fx/src.bin", "x"},
        {"/disp=attachment%3B%20filename%3D..%2F..%2Fetc%2F../src.bin", "src.bin"},
        {"/disp=attachment%3B%20filename%3D%3D%3Futf-8%3FB%3FUsOpc3Vtw6kucGtn%3F%3D/src.bin", "R__sum__.pkg"},
        {"/disp=attachment/src.bin", "src.bin"},
        {"/CommunicationNodeV2/Package/123", "123"},
        {"/src.bin/", "1234.Download3"},
    };
    for (const auto& c : cases) {
        HttpDownloader downloader(Request(DownloadFileType::Policy));
        const std::string path = downloader.DownloadFile(Url(c.path), "1234.Download3", {});
        EXPECT_EQ(fs::path(path), downloads / c.expected) << c.path;
        EXPECT_TRUE(ReadFile(path) == source) << c.path;
        EXPECT_FALSE(fs::exists(downloads / "1234.Download3") && c.expected != "1234.Download3") << c.path;
        fs::remove(path);
    }
    EXPECT_TRUE(fs::is_empty(downloads));
}

TEST_P(Downloads, OlderFileOfTheSameNameIsReplaced) {
    WriteFile(downloads / "src.bin", "old content");
    HttpContentDownloader facade(Request(DownloadFileType::AgentInstaller, 77));
    auto result = facade.GenerateDownload(CommunicationsServerInfo{Url("/src.bin"), std::nullopt});
    ASSERT_TRUE(result);
    EXPECT_EQ(fs::path(result->path), downloads / "src.bin");
    EXPECT_EQ(result->size, source.size());
    std::string same;
    EXPECT_EQ(RunProgram({"/usr/bin/cmp", result->path, (served / "src.bin").string()}, &same), 0) << same;
    EXPECT_FALSE(fs::exists(downloads / "77.Download5"));
}

TEST_P(Downloads, ResumeRules) {
    const fs::path temporary = downloads / "1234.Download0";
    // No temporary file: no range.
    HttpContentDownloader facade(Request(DownloadFileType::Package));
    ASSERT_TRUE(facade.GenerateDownload(CommunicationsServerInfo{Url("/range=confirm/src.bin"), std::nullopt}));
    // A partial file of 1000 bytes: range from there, appended on a confirmed 206.
    WriteFile(temporary, source.substr(0, 1000));
    auto result = facade.GenerateDownload(CommunicationsServerInfo{Url("/range=confirm/src.bin"), std::nullopt});
    ASSERT_TRUE(result);
    EXPECT_TRUE(ReadFile(result->path) == source);
    // A 206 without the confirmation: rewritten, so the file is only the tail and not the source.
    WriteFile(temporary, source.substr(0, 1000));
    result = facade.GenerateDownload(CommunicationsServerInfo{Url("/range=noconfirm/src.bin"), std::nullopt});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size, source.size() - 1000);
    // Type 6 appends a plain 206.
    WriteFile(downloads / "1234.Download6", source.substr(0, 1000));
    HttpContentDownloader workstation(Request(DownloadFileType::RemoteControlAgent));
    result = workstation.GenerateDownload(CommunicationsServerInfo{Url("/range=noconfirm/src.bin"), std::nullopt});
    ASSERT_TRUE(result);
    EXPECT_TRUE(ReadFile(result->path) == source);
    // Type 5 does not resume: no range even with a partial file.
    WriteFile(downloads / "1234.Download5", source.substr(0, 1000));
    HttpContentDownloader installer(Request(DownloadFileType::AgentInstaller));
    result = installer.GenerateDownload(CommunicationsServerInfo{Url("/range=noconfirm/src.bin"), std::nullopt});
    ASSERT_TRUE(result);
    EXPECT_TRUE(ReadFile(result->path) == source);

    // A temporary file as large as the expected size: removed, no range.
    auto request = Request(DownloadFileType::Package);
    request.expectedLength = 1000;
    WriteFile(temporary, source.substr(0, 1000));
    HttpDownloader sized(request);
    EXPECT_FALSE(sized.DownloadFileWithResume(Url("/range=confirm/src.bin"), "1234.Download0", {}).empty());

    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 6u);
    const char* ranges[] = {"", "bytes=1000-", "bytes=1000-", "bytes=1000-", "", ""};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(TestPeer::Header(requests[i], "Range"), ranges[i]) << i;
    EXPECT_EQ(CountLog(root, "already fully downloaded, but expected length is 1000. Restarting download."), 1u);
}

TEST_P(Downloads, StalledPackageKeepsItsPartAndTheNextCallResumes) {
    const std::string big = RandomBytes(4 * 1024 * 1024, 11);
    WriteFile(served / "big.bin", big);
    HttpContentDownloader stalled(Request(DownloadFileType::Package, 9), 300ms);
    EXPECT_FALSE(stalled.GenerateDownload(CommunicationsServerInfo{Url("/stall=3/big.bin"), std::nullopt}));
    EXPECT_EQ(CountLog(root, "Http operation timeout"), 1u);
    EXPECT_EQ(CountLog(root, "Download failed: "), 1u);
    const auto partial = HttpDownloader::GetFileSize((downloads / "9.Download0").string());
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, big.size());

    HttpContentDownloader again(Request(DownloadFileType::Package, 9));
    auto result = again.GenerateDownload(CommunicationsServerInfo{Url("/range=confirm/big.bin"), std::nullopt});
    ASSERT_TRUE(result);
    std::string diff;
    EXPECT_EQ(RunProgram({"/usr/bin/cmp", result->path, (served / "big.bin").string()}, &diff), 0) << diff;
    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(TestPeer::Header(requests[1], "Range"), "bytes=" + std::to_string(partial) + "-");
}

TEST_P(Downloads, LyingSizesNeverGiveAFile) {
    HttpContentDownloader facade(Request(DownloadFileType::Catalog));
    EXPECT_FALSE(facade.GenerateDownload(
        CommunicationsServerInfo{Url("/len=none/disp=attachment%3B%20size%3D10/src.bin"), std::nullopt}));
    EXPECT_EQ(CountLog(root, " is larger than expected 10"), 1u);
    EXPECT_EQ(CountLog(root, "File size is larger than expected"), 1u);
    EXPECT_FALSE(facade.GenerateDownload(CommunicationsServerInfo{Url("/len=none/src.bin"), std::nullopt}));
    EXPECT_EQ(CountLog(root, "No content length or disposition and not chunked"), 1u);
    EXPECT_FALSE(fs::exists(downloads / "src.bin"));
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, Downloads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });
