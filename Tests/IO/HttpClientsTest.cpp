#include "Base/Common/IO/HTTP/HttpSecureClient.h"
#include "Base/Common/IO/HTTP/HttpUnSecureClient.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestData.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Korvel::Common::IO::HTTP;
using namespace Korvel::Testing;

namespace {

/// Runs the same exchange over plain HTTP and over TLS.
class HttpClients : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        LogAtLevel("5");
        served = root.Root() / "served";
        std::filesystem::create_directories(served);
        peer = std::make_unique<TestPeer>(TestPeer::Options{GetParam(), "server", served, root.Root() / "peer.log"});
    }

    std::string Port() const { return std::to_string(peer->Port()); }

    std::string Text(const std::string& target, const HttpHeaders& headers = {},
                     std::chrono::milliseconds limit = 30000ms) {
        if (GetParam()) {
            HttpSecureClient client("127.0.0.1", Port(), limit);
            return client.GetStringResponse(target, headers).body();
        }
        HttpUnSecureClient client("127.0.0.1", Port(), limit);
        return client.GetStringResponse(target, headers).body();
    }

    unsigned File(const std::string& target, const std::filesystem::path& file, bool confirm,
                  const HttpHeaders& headers = {}) {
        if (GetParam()) {
            HttpSecureClient client("127.0.0.1", Port());
            return client.GetFileResponse(target, file, headers, confirm).result_int();
        }
        HttpUnSecureClient client("127.0.0.1", Port());
        return client.GetFileResponse(target, file, headers, confirm).result_int();
    }

    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }

    TestRoot root;
    std::filesystem::path served;
    std::unique_ptr<TestPeer> peer;
};

}  // namespace

TEST_P(HttpClients, RequestCarriesHostWithoutPortAndTheAgentUserAgent) {
    EXPECT_EQ(Text("/body=hello/x"), "hello");
    EXPECT_EQ(Text("/y", {{"Host", "node.example"}, {"X-Extra", "1"}}), "ok");
    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["path"], "/body=hello/x");
    EXPECT_EQ(TestPeer::Header(requests[0], "Host"), "127.0.0.1");
    EXPECT_EQ(TestPeer::Header(requests[0], "User-Agent"), "Boost.Beast/330");
    EXPECT_EQ(TestPeer::Header(requests[1], "Host"), "node.example");
    EXPECT_EQ(TestPeer::Header(requests[1], "X-Extra"), "1");
    EXPECT_EQ(CountLog(root, "SSL shutdown warning"), 0u);
    EXPECT_EQ(CountLog(root, "TCP shutdown warning"), 0u);
}

TEST_P(HttpClients, TextExchangeFailures) {
    EXPECT_EQ(ErrorOf([&] { Text("/status=404/x"); }), "no 200 HTTP status code");
    EXPECT_EQ(ErrorOf([&] { Text("/status=206/x"); }), "no 200 HTTP status code");
    EXPECT_NE(ErrorOf([&] { Text("/body=0123456789/len=10/send=8/x"); }), "no error");
    EXPECT_EQ(CountLog(root, "Http operation error"), 1u);
    EXPECT_EQ(ErrorOf([&] { Text("/body=0123456789/len=none/disp=attachment%3B%20size%3D12/x"); }),
              "File size is not the same");
    EXPECT_EQ(CountLog(root, "Download content size 10 and header size 12 are different"), 1u);
    EXPECT_EQ(Text("/body=0123456789/chunked=1/x"), "0123456789");
    // Text bodies are kept in memory: an announced body over the cap fails before it is read.
    EXPECT_EQ(ErrorOf([&] { Text("/body=x/len=70000000/send=0/x"); }), "body limit exceeded");
}

TEST_P(HttpClients, StalledPhaseTimesOut) {
    std::string error;
    try {
        Text("/body=0123456789/stall=5/x", {}, 300ms);
    } catch (const boost::system::system_error& e) {
        error = e.code() == boost::asio::error::timed_out ? "timed out" : e.what();
    }
    EXPECT_EQ(error, "timed out");
    EXPECT_EQ(CountLog(root, "Http operation timeout"), 1u);
}

TEST_P(HttpClients, FileExchangeWritesAppendsAndRewrites) {
    const std::string source = RandomBytes(300000, 7);
    WriteFile(served / "src.bin", source);
    const auto target = root.Root() / "dl.tmp";

    EXPECT_EQ(File("/src.bin", target, true), 200u);
    EXPECT_TRUE(ReadFile(target) == source) << ReadFile(target).size();

    // 206 confirmed: appended after the existing part.
    WriteFile(target, source.substr(0, 1000));
    EXPECT_EQ(File("/range=confirm/src.bin", target, true, {{"Range", "bytes=1000-"}}), 206u);
    EXPECT_TRUE(ReadFile(target) == source) << ReadFile(target).size();
    // 206 confirmed with a lower-case value.
    WriteFile(target, source.substr(0, 1000));
    EXPECT_EQ(File("/range=lower/src.bin", target, true, {{"Range", "bytes=1000-"}}), 206u);
    EXPECT_TRUE(ReadFile(target) == source) << ReadFile(target).size();

    // 206 without confirmation: rewritten from the start.
    WriteFile(target, source.substr(0, 1000));
    EXPECT_EQ(File("/range=noconfirm/src.bin", target, true, {{"Range", "bytes=1000-"}}), 206u);
    EXPECT_TRUE(ReadFile(target) == source.substr(1000)) << ReadFile(target).size();
    // ... but appended when no confirmation is required.
    WriteFile(target, source.substr(0, 1000));
    EXPECT_EQ(File("/range=noconfirm/src.bin", target, false, {{"Range", "bytes=1000-"}}), 206u);
    EXPECT_TRUE(ReadFile(target) == source) << ReadFile(target).size();

    // 200 while a partial file exists: rewritten.
    WriteFile(target, source.substr(0, 1000));
    EXPECT_EQ(File("/src.bin", target, false), 200u);
    EXPECT_TRUE(ReadFile(target) == source) << ReadFile(target).size();

    // Chunked body.
    EXPECT_EQ(File("/chunked=1/src.bin", target, true), 200u);
    EXPECT_TRUE(ReadFile(target) == source) << ReadFile(target).size();
    EXPECT_GE(CountLog(root, "Download is chunked"), 1u);
}

TEST_P(HttpClients, FileExchangeSizeRules) {
    const auto target = root.Root() / "dl.tmp";
    EXPECT_EQ(ErrorOf([&] { File("/status=404/x", target, true); }), "Unexpected status code: 404");
    EXPECT_EQ(CountLog(root, "Unexpected status code: 404"), 1u);

    EXPECT_EQ(File("/body=/x", target, true), 200u);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    EXPECT_EQ(CountLog(root, "Skipping file size validation because content length is 0 or missing"), 1u);

    EXPECT_EQ(ErrorOf([&] { File("/body=abc/len=none/x", target, true); }),
              "No content length or disposition and not chunked");
    EXPECT_EQ(ErrorOf([&] { File("/body=abc/len=0/disp=attachment/x", target, true); }),
              "No content length or disposition and not chunked");
    EXPECT_EQ(ErrorOf([&] { File("/body=0123456789/len=none/disp=attachment%3B%20size%3D4/x", target, true); }),
              "File size is larger than expected");
    EXPECT_EQ(File("/body=0123456789/len=none/disp=attachment%3B%20size%3D10/x", target, true), 200u);
    EXPECT_EQ(ReadFile(target), "0123456789");
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpClients, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST(HttpSecureClient, RefusesCertificatesThatDoNotVerify) {
    TestRoot root;
    LogAtLevel("4");
    for (const char* name : {"wronghost", "selfsigned", "expired"}) {
        TestPeer peer({true, name, {}, root.Root() / "peer.log"});
        HttpSecureClient client("127.0.0.1", std::to_string(peer.Port()), 5000ms);
        EXPECT_THROW(client.GetStringResponse("/x", {}), boost::system::system_error) << name;
    }
    EXPECT_EQ(CountLog(root, "Http operation error"), 3u);
    // "localhost" is named by the good certificate too.
    TestPeer peer({true, "server", {}, root.Root() / "peer.log"});
    HttpSecureClient client("localhost", std::to_string(peer.Port()), 5000ms);
    EXPECT_EQ(client.GetStringResponse("/body=fine/x", {}).body(), "fine");
}
