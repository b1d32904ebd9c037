#include "Base/Common/IO/Sockets/TcpResolver.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/Support/TestCaseName.h"

#include <utility>

#include <gtest/gtest.h>
#include <boost/system/system_error.hpp>

using namespace std::chrono_literals;
using namespace Korvel::Common;
using namespace Korvel::Common::IO;
using namespace Korvel::Testing;

namespace {

// The cache is process-wide: every test uses port texts of its own.
std::string CacheMessage(const std::function<void()>& lookup) {
    try {
        lookup();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "found";
}

TcpEndPoint Texts(const std::string& host, const std::string& port) {
    TcpEndPoint endpoint;
    endpoint.host = host;
    endpoint.port = port;
    return endpoint;
}

struct ResolveCase {
    const char* text;
    const char* host;
    const char* port;
    int resolvedPort;  ///< -1: resolution throws boost::system::system_error
};

class ResolveText : public ::testing::TestWithParam<ResolveCase> {};

}  // namespace

TEST_P(ResolveText, SplitsSchemeHostAndPortThenResolves) {
    TestRoot root;
    const auto& param = GetParam();
    const TcpEndPoint texts = TcpResolver::Parse(param.text);
    EXPECT_EQ(texts.host, param.host);
    EXPECT_EQ(texts.port, param.port);
    EXPECT_FALSE(texts.resolved);

    TcpResolver resolver(IpProtocol::IPv4);
    if (param.resolvedPort < 0) {
        EXPECT_THROW(resolver.Resolve(std::string(param.text)), boost::system::system_error);
        // Nothing was cached for the failed texts.
        EXPECT_EQ(CacheMessage([&] { TcpResolver::ResolvedURLsCache.GetValue(texts); }), "Value not found in cache");
        return;
    }
    const TcpEndPoint endpoint = resolver.Resolve(std::string(param.text));
    EXPECT_TRUE(endpoint.resolved);
    EXPECT_EQ(endpoint.host, param.host);
    EXPECT_EQ(endpoint.port, param.port);
    EXPECT_EQ(endpoint.address.port(), param.resolvedPort);
    EXPECT_TRUE(endpoint.address.address().is_loopback());
}

INSTANTIATE_TEST_SUITE_P(Texts, ResolveText,
                         ::testing::Values(ResolveCase{"https://localhost", "localhost", "https", 443},
                                           ResolveCase{"http://localhost:8081", "localhost", "8081", 8081},
                                           ResolveCase{"localhost:8080", "localhost", "8080", 8080},
                                           ResolveCase{"localhost:8080/x", "localhost", "8080/x", -1},
                                           ResolveCase{"localhost", "localhost", "", 0},
                                           // A textual IPv6 address is split at its first colon.
                                           ResolveCase{"::1", "", ":1", -1}),
                         [](const auto& info) { return TestCaseName(info.index, info.param.text); });

TEST(ResolverCache, ASecondLookupSharesTheListUntilItExpires) {
    TestRoot root;
    TcpResolver resolver;
    auto endpoint = Texts("localhost", "61001");
    const auto first = resolver.GetEndPoints(endpoint);
    ASSERT_FALSE(first->empty());
    EXPECT_EQ(resolver.GetEndPoints(endpoint), first);
    root.clock->Advance(24h);
    EXPECT_EQ(resolver.GetEndPoints(endpoint), first);
    root.clock->Advance(1s);
    const auto renewed = resolver.GetEndPoints(endpoint);
    EXPECT_NE(renewed, first);
    EXPECT_EQ(resolver.GetEndPoints(endpoint), renewed);
    EXPECT_EQ(TcpResolver::ResolvedURLsCache.GetValue(endpoint), renewed);
}

TEST(ResolverCache, HostTextsThatNameTheSameAddressAreTwoEntries) {
    TestRoot root;
    TcpResolver resolver;
    auto byName = Texts("localhost", "61002");
    auto byAddress = Texts("127.0.0.1", "61002");
    const auto named = resolver.GetEndPoints(byName);
    const auto numeric = resolver.GetEndPoints(byAddress);
    EXPECT_NE(named, numeric);
    EXPECT_EQ(TcpResolver::ResolvedURLsCache.GetValue(byName), named);
    EXPECT_EQ(TcpResolver::ResolvedURLsCache.GetValue(byAddress), numeric);
}

TEST(ResolverChoice, PreferredFamilyFallsBackToTheFirstAddress) {
    TestRoot root;
    TcpResolver resolver(IpProtocol::IPv6);
    const auto endpoint = resolver.Resolve(std::string("127.0.0.1:61003"));
    EXPECT_EQ(endpoint.address.address().to_string(), "127.0.0.1");
    EXPECT_EQ(endpoint.GetProtocol(), IpProtocol::IPv4);
}

TEST(ResolverChoice, AResolvedEndpointKeepsItsAddressAndASocketAddressIsResolvedAgain) {
    TestRoot root;
    TcpResolver resolver;
    auto kept = Texts("localhost", "61004");
    kept.address = boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("10.1.2.3"), 9);
    kept.resolved = true;
    resolver.Resolve(kept);
    EXPECT_EQ(kept.address.address().to_string(), "10.1.2.3");
    EXPECT_EQ(kept.address.port(), 9);

    TcpEndPoint fromSocket(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("::1"), 61004));
    EXPECT_FALSE(fromSocket.resolved);
    EXPECT_EQ(fromSocket.host, "::1");
    EXPECT_EQ(fromSocket.port, "61004");
    EXPECT_EQ(fromSocket.GetProtocol(), IpProtocol::IPv6);
    resolver.Resolve(fromSocket);
    EXPECT_TRUE(fromSocket.resolved);
    EXPECT_EQ(fromSocket.address.address().to_string(), "::1");
    EXPECT_NO_THROW(TcpResolver::ResolvedURLsCache.GetValue(fromSocket));
}

TEST(CacheSystem, MissingAndExpiredKeysThrowAndAnInsertRenewsTheKey) {
    TestRoot root;
    CacheSystem<std::string, int> cache(10s);
    EXPECT_EQ(CacheMessage([&] { cache.GetValue("a"); }), "Value not found in cache");
    cache.InsertValue("a", 1);
    EXPECT_EQ(cache.GetValue("a"), 1);
    root.clock->Advance(10s);
    EXPECT_EQ(cache.GetValue("a"), 1);
    root.clock->Advance(1s);
    EXPECT_EQ(CacheMessage([&] { cache.GetValue("a"); }), "Value expired by time");
    EXPECT_EQ(CacheMessage([&] { cache.GetValue("a"); }), "Value expired by time");
    cache.InsertValue("a", 2);
    EXPECT_EQ(cache.GetValue("a"), 2);
}
