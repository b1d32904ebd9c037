#include "CORE/Business/ConfigurationEncryptor.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

using namespace Korvel::CORE;
using namespace Korvel::Testing;

namespace {

std::string Hex(const std::string& bytes) {
    std::ostringstream out;
    for (unsigned char c : bytes) out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
    return out.str();
}

std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decrypts the file with the openssl tool, key and IV derived by the tool from the test material.
std::string OpensslDecrypt(const std::filesystem::path& file) {
    const std::string material = FileBytes(std::filesystem::path(KORVEL_FIXTURES_DIR) / "cipher" / "test-material.bin");
    std::string derived;
    EXPECT_EQ(RunProgram({"/usr/bin/openssl", "kdf", "-keylen", "48", "-kdfopt", "digest:SHA1", "-kdfopt",
                          "hexpass:" + Hex(material.substr(0, 100)), "-kdfopt",
                          "hexsalt:" + Hex(material.substr(100, 10)), "-kdfopt", "iter:1000", "PBKDF2"},
                         &derived),
              0);
    std::erase(derived, ':');
    std::erase(derived, '\n');
    EXPECT_EQ(derived.size(), 96u);
    std::string plain;
    EXPECT_EQ(RunProgram({"/usr/bin/openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", derived.substr(0, 64), "-iv",
                          derived.substr(64, 32), "-in", file.string()},
                         &plain),
              0);
    return plain;
}

class ConfigurationEncryptorTest : public ::testing::Test {
protected:
    TestRoot root;
    int logging = (LogAtLevel(7), 0);
    ConfigurationEncryptor encryptor;
};

TEST_F(ConfigurationEncryptorTest, StoredLengthsCoverTheTextAndAZeroTail) {
    const struct {
        std::size_t length;
        std::size_t stored;
    } cases[] = {{0, 32}, {15, 32}, {16, 48}, {17, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(encryptor.Encrypt(std::string(c.length, 'x')).size(), c.stored);
    }
    for (std::size_t n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
        const auto stored = encryptor.Encrypt(text);
        EXPECT_EQ(stored.size() % 16, 0u);
        EXPECT_GE(stored.size(), n + 17);
        EXPECT_LE(stored.size(), n + 32);
        const auto plain = encryptor.Decrypt(stored);
        ASSERT_EQ(plain.size(), stored.size());
        EXPECT_EQ(plain.substr(0, n), text);
        EXPECT_TRUE(
            std::all_of(plain.begin() + static_cast<std::ptrdiff_t>(n), plain.end(), [](char c) { return c == 0; }));
        EXPECT_EQ(encryptor.Encrypt(text), stored);  // fixed key and IV: the same bytes every time
    }
}

TEST_F(ConfigurationEncryptorTest, TheOpensslToolReadsTheStoredForm) {
    const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?><Configuration><profile id="1"/></Configuration>)";
    const auto file = root.Bin() / "agent.config";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(encryptor.Encrypt(xml, file));
    EXPECT_EQ((std::filesystem::status(file).permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string plain = OpensslDecrypt(file);
    ASSERT_GE(plain.size(), xml.size() + 17);
    EXPECT_EQ(plain.substr(0, xml.size()), xml);
    EXPECT_EQ(plain.find_first_not_of('\0', xml.size()), std::string::npos);
    EXPECT_EQ(encryptor.Decrypt(file), plain);
}

TEST_F(ConfigurationEncryptorTest, ForeignOrMissingInputDecryptsToNoText) {
    const std::string xml = "<Configuration><communication port=\"1\"/></Configuration>";
    const std::vector<unsigned char> plainXml(xml.begin(), xml.end());
    const auto garbage = encryptor.Decrypt(plainXml);
    EXPECT_EQ(garbage.size(), xml.size() / 16 * 16);  // complete blocks only, without an error
    EXPECT_EQ(garbage.find("Configuration"), std::string::npos);

    EXPECT_EQ(encryptor.Decrypt(root.Bin() / "missing.config"), "");
    EXPECT_EQ(FindLogLines(root.LogFile(), "Cannot open the file in reader: ").size(), 1u);

    root.cipherMaterial->material.reset();
    EXPECT_TRUE(encryptor.Encrypt("text").empty());
    const auto file = root.Bin() / "kept.config";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << xml;
    EXPECT_FALSE(encryptor.Encrypt("text", file));
    EXPECT_EQ(FileBytes(file), xml);
}

}  // namespace
