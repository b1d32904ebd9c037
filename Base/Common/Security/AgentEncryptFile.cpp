#include "Base/Common/Security/AgentEncryptFile.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Util/Logger.h"

#include <fstream>
#include <vector>

namespace {

constexpr int REMOVE_ATTEMPTS = 5;
constexpr std::size_t BLOCK = 1024;

using Korvel::Common::SymmetricAlgorithm;

bool RemoveExistingTarget(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < REMOVE_ATTEMPTS; ++attempt) {
        std::error_code error;
        if (!std::filesystem::exists(target, error) && !std::filesystem::is_symlink(target, error)) return true;
        std::filesystem::remove(target, error);
        KLOG_WRN("Encrypt file, about to delete file " + target.string() + ": " + error.message());
        if (!error) continue;
        Korvel::Common::Platform::Sleeper().SleepFor(std::chrono::seconds(1));
    }
    std::error_code error;
    return !std::filesystem::exists(target, error);
}

bool Encrypt(std::ifstream& input, std::ofstream& output, SymmetricAlgorithm& cipher) {
    std::vector<unsigned char> plain(BLOCK);
    std::vector<unsigned char> encrypted(BLOCK + static_cast<std::size_t>(cipher.BlockSize()));
    int produced = 0;
    while (input) {
        input.read(reinterpret_cast<char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
        const auto got = input.gcount();
        if (got <= 0) break;
        if (!cipher.Process(plain.data(), static_cast<int>(got), encrypted.data(), produced)) return false;
        output.write(reinterpret_cast<const char*>(encrypted.data()), produced);
    }
    if (input.bad()) return false;
    if (!cipher.Finalize(encrypted.data(), produced)) return false;
    output.write(reinterpret_cast<const char*>(encrypted.data()), produced);
    output.flush();
    return static_cast<bool>(output);
}

}  // namespace

bool AgentEncryptFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    KLOG_ENTER();
    std::error_code error;
    if (!std::filesystem::exists(source, error)) {
        KLOG_ERR("Missing file to encrypt" + source.string());
        KLOG_EXIT();
        return false;
    }
    auto cipher = Korvel::Common::Encryption::CreateCipher();
    if (!cipher || !cipher->Initialize(SymmetricAlgorithm::Encrypt, false)) return false;
    if (!RemoveExistingTarget(target)) {
        KLOG_ERR("Unable to remove the old encrypted file " + target.string());
        return false;
    }
    bool ok = false;
    {
        std::ifstream input(source, std::ios::binary);
        if (!input) {
            KLOG_ERR("Unable to open the file to encrypt " + source.string());
            return false;
        }
        std::ofstream output(target, std::ios::binary | std::ios::trunc);
        if (!output) {
            KLOG_ERR("Unable to create the encrypted file " + target.string());
            return false;
        }
        ok = Encrypt(input, output, *cipher);
        output.close();
        ok = ok && !output.fail();
    }
    if (!ok) {
        KLOG_ERR("Unable to encrypt " + source.string());
        std::filesystem::remove(target, error);
        return false;
    }
    KLOG_EXIT();
    return true;
}
