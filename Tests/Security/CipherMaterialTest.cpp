#include "Base/Common/Platform/Host/HostCipherMaterial.h"
#include "Base/Common/Security/SymmetricAlgorithm.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/stat.h>

namespace {

using Korvel::Common::Platform::CipherKeyMaterial;
using Korvel::Common::Platform::Host::HostCipherMaterial;
using Korvel::Testing::ReadFixture;
using Korvel::Testing::WriteFile;

class CipherMaterialTest : public testing::Test {
protected:
    std::filesystem::path Setting(const std::string& content, mode_t mode) {
        const auto file = root.Root() / "material.key";
        WriteFile(file, content);
        ::chmod(file.c_str(), mode);  // sets the mode under test; no failure is injected this way
        return file;
    }
    Korvel::Testing::TestRoot root;
};

TEST_F(CipherMaterialTest, TheFixtureHasTheSettingsForm) {
    const auto material = CipherKeyMaterial::FromBytes(ReadFixture("cipher/test-material.bin"));
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Password().size(), 100u);
    EXPECT_EQ(material->Salt().size(), 10u);
    EXPECT_FALSE(CipherKeyMaterial::FromBytes(ReadFixture("cipher/test-material.bin") + "X"));
    EXPECT_FALSE(CipherKeyMaterial::FromBytes(ReadFixture("cipher/test-material.bin").substr(0, 109) + "a"));
}

TEST_F(CipherMaterialTest, HostReadsOnlyAProtectedRegularFile) {
    const std::string bytes = ReadFixture("cipher/test-material.bin");
    auto file = Setting(bytes, 0600);
    const auto loaded = HostCipherMaterial(file).Load();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->Salt(), CipherKeyMaterial::FromBytes(bytes)->Salt());

    const std::string salt = bytes.substr(100);
    struct Refused {
        std::string content;
        mode_t mode;
    };
    for (const auto& refused : {Refused{bytes, 0644}, Refused{bytes, 0640}, Refused{bytes.substr(0, 60), 0600}}) {
        file = Setting(refused.content, refused.mode);
        const auto result = HostCipherMaterial(file).Load();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().find(salt), std::string::npos);
    }
    file = Setting(bytes, 0600);
    std::filesystem::create_symlink(file, root.Root() / "link.key");
    EXPECT_FALSE(HostCipherMaterial(root.Root() / "link.key").Load());
    EXPECT_FALSE(HostCipherMaterial(root.Root() / "absent.key").Load());
    std::filesystem::create_directory(root.Root() / "folder.key");
    EXPECT_FALSE(HostCipherMaterial(root.Root() / "folder.key").Load());
}

TEST_F(CipherMaterialTest, HostDefaultPathIsUnderTheFileSystemRoot) {
    unsetenv(HostCipherMaterial::PATH_SETTING);
    const auto file = root.Root() / "etc" / "Korvel" / "agent-cipher.key";
    WriteFile(file, ReadFixture("cipher/test-material.bin"));
    ::chmod(file.c_str(), 0600);
    EXPECT_TRUE(HostCipherMaterial().Load());
    setenv(HostCipherMaterial::PATH_SETTING, (root.Root() / "elsewhere.key").c_str(), 1);
    EXPECT_FALSE(HostCipherMaterial().Load());
    unsetenv(HostCipherMaterial::PATH_SETTING);
}

TEST_F(CipherMaterialTest, SymmetricAlgorithmBuffers) {
    Korvel::Common::SymmetricAlgorithm cipher(EVP_aes_256_cbc());
    EXPECT_EQ(cipher.KeyLength(), 32);
    EXPECT_EQ(cipher.IVLength(), 16);
    EXPECT_EQ(cipher.BlockSize(), 16);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(cipher.Key()[i], 0);
    const unsigned char long_key[80] = {1, 2, 3};
    cipher.Key(long_key, 80);
    EXPECT_EQ(cipher.Key()[2], 3);
    ASSERT_TRUE(cipher.GenerateKey());
    ASSERT_TRUE(cipher.GenerateIV());
    EXPECT_TRUE(cipher.Initialize(Korvel::Common::SymmetricAlgorithm::Encrypt, true));
    unsigned char out[32];
    int length = 0;
    const unsigned char block[16] = {};
    EXPECT_TRUE(cipher.Process(block, 16, out, length));
    EXPECT_EQ(length, 16);
    EXPECT_TRUE(cipher.Finalize(out, length));
    EXPECT_EQ(length, 0);  // no padding block without padding
}

}  // namespace
