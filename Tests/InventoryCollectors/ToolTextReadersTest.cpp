// The readers of the collectors' tool texts, on the odd shapes real tools and files take.

#include "CORE/IdentificationSystem/Private/FirstInventory/ToolTextReaders.h"

#include <gtest/gtest.h>

namespace {

namespace ToolText = Korvel::CORE::ToolText;

TEST(ToolTextReadersTest, PacketOptions) {
    const struct {
        const char* packet;
        const char* option;
        const char* value;
    } cases[] = {
        {"router (ip_mult): {192.0.2.1, 192.0.2.2}", "router", "192.0.2.1,192.0.2.2"},
        {"server_identifier (ip): 192.0.2.1\n", "server_identifier", "192.0.2.1"},
        {"lease_time (uint32): 0x15180", "lease_time", "0x15180"},
        {"op = BOOTREPLY\noptions:\nend (none): ", "lease_time", ""},
        {"router only one colon here", "router", ""},
        {"router:", "router", ""},
        {"router: {  }", "router", ""},
        {"router: a : b", "router", "a"},
        {"router (ip): 192.0.2.1\nrouter (ip): 192.0.2.9", "router", "192.0.2.1\n192.0.2.9"},
        {"", "router", ""},
        {"Router (ip): 192.0.2.1", "router", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolText::PacketOption(c.packet, c.option), c.value) << c.packet;
}

std::string Listing(const std::string& key, int vendorLine) {
    std::string text = "+-o en0\n  | \"IOMACAddress\" = <" + key + ">\n";
    for (int line = 1; line < vendorLine; ++line) text += "  | \"Other" + std::to_string(line) + "\" = 1\n";
    return text + "  | \"IOVendor\" = \"Acme = Labs\"\n";
}

TEST(ToolTextReadersTest, VendorsWithinTwentyLinesOfTheAddress) {
    EXPECT_EQ(ToolText::VendorNear(Listing("a4b1c2d3e4f5", 1), "a4b1c2d3e4f5"), "Acme");
    EXPECT_EQ(ToolText::VendorNear(Listing("a4b1c2d3e4f5", 20), "a4b1c2d3e4f5"), "Acme");
    EXPECT_EQ(ToolText::VendorNear(Listing("a4b1c2d3e4f5", 21), "a4b1c2d3e4f5"), "");
    EXPECT_EQ(ToolText::VendorNear(Listing("a4b1c2d3e4f5", 1), "a4b1c2d3e4f6"), "");
    EXPECT_EQ(ToolText::VendorNear("  \"IOVendor\" = \"Early\"\n" + Listing("00", 2), "00"), "Acme")
        << "before the address";
    // Two interfaces of the same address give both vendors.
    EXPECT_EQ(ToolText::VendorNear(Listing("00", 3) + Listing("00", 2), "00"), "Acme\nAcme");
    EXPECT_EQ(ToolText::VendorNear("", ""), "");
    // A listing of several megabytes is one pass.
    std::string big;
    for (int i = 0; i < 100000; ++i) big += "    | |   \"IOPropertyNumber\" = 1234567890123456789012\n";
    EXPECT_EQ(ToolText::VendorNear(big + Listing("a4b1c2d3e4f5", 5), "a4b1c2d3e4f5"), "Acme");
}

TEST(ToolTextReadersTest, LeaseStartsAndUtcTimes) {
    EXPECT_EQ(ToolText::LeaseStartText("<key>LeaseStartDate</key>\n\t<date>2024-03-01T08:00:00Z</date>\n"),
              "2024-03-01T08:00:00Z");
    EXPECT_EQ(ToolText::LeaseStartText("LeaseStartDate\n   2024-03-01T08:00:00Z"), "2024-03-01T08:00:00Z");
    EXPECT_EQ(ToolText::LeaseStartText("LeaseStartDate"), "");
    EXPECT_EQ(ToolText::LeaseStartText("nothing\nhere"), "");
    EXPECT_EQ(ToolText::UtcSeconds("2024-03-01T08:00:00Z"), 1709280000);
    EXPECT_EQ(ToolText::UtcSeconds("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(ToolText::UtcSeconds("2024-03-01T08:00:00Z</date>"), 1709280000) << "the rest is not read";
    for (const char* bad : {"", "yesterday", "2024-03-01", "2024-13-45T99:99:99Z", "2024-03-01 08:00:00"})
        EXPECT_EQ(ToolText::UtcSeconds(bad), std::nullopt) << bad;
}

TEST(ToolTextReadersTest, ResolverDomains) {
    EXPECT_EQ(ToolText::DomainFromResolver("domain a.example\r\n"), "a.example\r");
    EXPECT_EQ(ToolText::DomainFromResolver("search domain x"), "search x") << "the domain test comes first";
    EXPECT_EQ(ToolText::DomainFromResolver("searchdomain"), "searchdomain");
    EXPECT_EQ(ToolText::DomainFromResolver("\n\n"), "");
}

}  // namespace
