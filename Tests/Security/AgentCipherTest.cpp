#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/CryptoInputStream.h"
#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/OldTargetRemoval.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestData.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <wx/mstream.h>

namespace {

using namespace Korvel::Common;
using Korvel::Testing::RandomBytes;
using Korvel::Testing::ReadFile;
using Korvel::Testing::WriteFile;

wxString Wx(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

class AgentCipherTest : public testing::Test {
protected:
    void SetUp() override { Logger::GetInstance()->SetLogFileName(); }
    std::filesystem::path File(const std::string& name) const { return root.Root() / name; }
    std::string Encrypted(const std::string& plain) {
        WriteFile(File("plain"), plain);
        EXPECT_TRUE(Encryption::EncryptFile(Wx(File("plain")), Wx(File("cipher"))));
        return ReadFile(File("cipher"));
    }
    Korvel::Testing::TestRoot root;
};

TEST_F(AgentCipherTest, LengthsAndRoundTrips) {
    for (std::size_t size : {0u, 1u, 15u, 16u, 1024u, 4095u, 4096u, 4097u, 70000u}) {
        const std::string plain = RandomBytes(size, static_cast<unsigned>(size));
        const std::string cipher = Encrypted(plain);
        EXPECT_EQ(cipher.size(), (size / 16 + 1) * 16) << size;
        ASSERT_TRUE(Encryption::DecryptFile(Wx(File("cipher")), Wx(File("back")))) << size;
        EXPECT_EQ(ReadFile(File("back")), plain) << size;
    }
}

TEST_F(AgentCipherTest, MatchesPlainAesCbcUnderTheDerivedKey) {
    // Key and IV are PBKDF2-HMAC-SHA1 bytes 0..31 and 32..47 of the material.
    const auto material = root.cipherMaterial->material;
    ASSERT_TRUE(material);
    unsigned char derived[80];
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(material->Password().data()), 100,
                                     material->Salt().data(), 10, 1000, sizeof derived, derived),
              1);
    const std::string plain = RandomBytes(1000, 7);
    const std::string cipher = Encrypted(plain);

    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, derived, derived + 32), 1);
    std::string back(cipher.size() + 16, '\0');
    int length = 0, last = 0;
    auto* out = reinterpret_cast<unsigned char*>(back.data());
    ASSERT_EQ(EVP_DecryptUpdate(context, out, &length, reinterpret_cast<const unsigned char*>(cipher.data()),
                                static_cast<int>(cipher.size())),
              1);
    ASSERT_EQ(EVP_DecryptFinal_ex(context, out + length, &last), 1);
    EVP_CIPHER_CTX_free(context);
    back.resize(static_cast<std::size_t>(length + last));
    EXPECT_EQ(back, plain);
}

TEST_F(AgentCipherTest, EncryptFileAndAgentEncryptFileAgreeAndAreStable) {
    const std::string plain = RandomBytes(5000, 3);
    const std::string first = Encrypted(plain);
    EXPECT_EQ(Encrypted(plain), first);
    WriteFile(File("agent-target"), "old content that must go");
    ASSERT_TRUE(AgentEncryptFile(File("plain"), File("agent-target")));
    EXPECT_EQ(ReadFile(File("agent-target")), first);

    wxMemoryBuffer input, output;
    input.AppendData(plain.data(), plain.size());
    ASSERT_TRUE(Encryption::EncryptBytes(input, output));
    EXPECT_EQ(std::string(static_cast<const char*>(output.GetData()), output.GetDataLen()), first);

    auto stream = FileOutput(Wx(File("streamed")));
    ASSERT_TRUE(stream);
    stream->Write(plain.data(), 1234);
    stream->Write(plain.data() + 1234, plain.size() - 1234);
    ASSERT_TRUE(stream->Close());
    EXPECT_EQ(ReadFile(File("streamed")), first);
}

TEST_F(AgentCipherTest, DamagedLastBlockGivesAReadErrorAfterTheEarlierPlainText) {
    const std::string plain = RandomBytes(100, 11);
    std::string cipher = Encrypted(plain);
    cipher.back() ^= 0x5A;
    WriteFile(File("cipher"), cipher);

    wxMemoryInputStream source(cipher.data(), cipher.size());
    auto algorithm = Encryption::CreateCipher();
    ASSERT_TRUE(algorithm);
    CryptoInputStream filter(source, algorithm, SymmetricAlgorithm::Decrypt);
    std::string delivered(200, '\0');
    filter.Read(delivered.data(), delivered.size());
    delivered.resize(filter.LastRead());
    EXPECT_EQ(filter.GetLastError(), wxSTREAM_READ_ERROR);
    EXPECT_EQ(delivered, plain.substr(0, 96));

    EXPECT_FALSE(Encryption::DecryptFile(Wx(File("cipher")), Wx(File("back"))));
    EXPECT_FALSE(std::filesystem::exists(File("back")));
    wxMemoryBuffer input, output;
    input.AppendData(cipher.data(), cipher.size());
    EXPECT_FALSE(Encryption::DecryptBytes(input, output));
    EXPECT_EQ(output.GetDataLen(), 0u);
}

TEST_F(AgentCipherTest, CipherTextOfAWrongLengthIsRefused) {
    WriteFile(File("cipher"), Encrypted("some text").substr(0, 15));
    EXPECT_FALSE(Encryption::DecryptFile(Wx(File("cipher")), Wx(File("back"))));
    EXPECT_FALSE(std::filesystem::exists(File("back")));
}

TEST_F(AgentCipherTest, MissingSourceLeavesNoTarget) {
    EXPECT_FALSE(Encryption::EncryptFile(Wx(File("absent")), Wx(File("cipher"))));
    EXPECT_FALSE(std::filesystem::exists(File("cipher")));
    EXPECT_FALSE(Encryption::DecryptFile(Wx(File("absent")), Wx(File("back"))));
    EXPECT_FALSE(std::filesystem::exists(File("back")));
    EXPECT_FALSE(AgentEncryptFile(File("absent"), File("agent")));
    EXPECT_FALSE(std::filesystem::exists(File("agent")));
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Missing file to encrypt").size(), 1u);
}

TEST_F(AgentCipherTest, ATargetThatStaysInTheWayEndsAfterBoundedRetries) {
    WriteFile(File("plain"), "document");
    WriteFile(File("busy") / "inside", "x");  // a non-empty folder cannot be removed
    EXPECT_FALSE(AgentEncryptFile(File("plain"), File("busy")));
    EXPECT_TRUE(std::filesystem::exists(File("busy") / "inside"));
    EXPECT_EQ(root.sleeper->Sleeps().size(), static_cast<std::size_t>(MAX_DELETE_TRIES));
    EXPECT_FALSE(Encryption::EncryptFile(Wx(File("plain")), Wx(File("busy"))));
    EXPECT_TRUE(std::filesystem::exists(File("busy") / "inside"));
}

TEST_F(AgentCipherTest, NoMaterialMeansNoCipherAndNoOutput) {
    root.cipherMaterial->material.reset();
    WriteFile(File("plain"), "document");
    EXPECT_FALSE(Encryption::CreateCipher());
    EXPECT_FALSE(Encryption::EncryptFile(Wx(File("plain")), Wx(File("cipher"))));
    EXPECT_FALSE(std::filesystem::exists(File("cipher")));
    EXPECT_FALSE(AgentEncryptFile(File("plain"), File("agent")));
    EXPECT_FALSE(std::filesystem::exists(File("agent")));
    EXPECT_FALSE(FileOutput(Wx(File("streamed"))));
    wxMemoryBuffer input, output;
    input.AppendData("x", 1);
    EXPECT_FALSE(Encryption::EncryptBytes(input, output));
    EXPECT_FALSE(Korvel::Testing::FindLogLines(root.LogFile(), "cipher material is not available").empty());
}

TEST_F(AgentCipherTest, DecipherPassword) {
    const std::string secret = "p\xc3\xa4ss w0rd";
    wxMemoryBuffer input, output;
    input.AppendData(secret.data(), secret.size());
    ASSERT_TRUE(Encryption::EncryptBytes(input, output));
    std::string encoded = Base64Encode(std::string(static_cast<const char*>(output.GetData()), output.GetDataLen()));
    EXPECT_EQ(DecipherPassword(encoded), secret);
    EXPECT_EQ(DecipherPassword(wxString::FromUTF8(encoded)), secret);

    // Plain text that is not UTF-8 gives nothing.
    input.SetDataLen(0);
    input.AppendData("\xff\xfe", 2);
    ASSERT_TRUE(Encryption::EncryptBytes(input, output));
    EXPECT_EQ(
        DecipherPassword(Base64Encode(std::string(static_cast<const char*>(output.GetData()), output.GetDataLen()))),
        "");

    // A damaged credential gives nothing, never a partly deciphered text.
    encoded[encoded.size() - 4] = encoded[encoded.size() - 4] == 'A' ? 'B' : 'A';
    EXPECT_EQ(DecipherPassword(encoded), "");
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Unable to decipher the password").size(), 1u);
    for (const auto& line : Korvel::Testing::ReadLogLines(root.LogFile()))
        EXPECT_EQ(line.find("ss w0rd"), std::string::npos) << line;
}

}  // namespace

namespace {

TEST(AgentEncryptFilePart, TargetAppearsOnlyWhenComplete) {
    Korvel::Testing::TestRoot root;
    const auto plain = root.Root() / "doc";
    const auto target = root.Root() / "doc.crypted";
    Korvel::Testing::WriteFile(plain, std::string(5000, 'd'));
    ASSERT_TRUE(AgentEncryptFile(plain, target));
    EXPECT_EQ(std::filesystem::file_size(target), 5008u);
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));

    // The part file cannot be written (a folder is in its place): no target, nothing half done.
    const auto blocked = root.Root() / "blocked.crypted";
    Korvel::Testing::WriteFile(blocked.string() + ".part/inside", "x");
    EXPECT_FALSE(AgentEncryptFile(plain, blocked));
    EXPECT_FALSE(std::filesystem::exists(blocked));
}

}  // namespace
