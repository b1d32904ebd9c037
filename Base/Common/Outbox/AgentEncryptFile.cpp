#include "Base/Common/Outbox/AgentEncryptFile.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/OldTargetRemoval.h"

#include <fstream>
#include <vector>

namespace {

// Larger than a cipher block by far: the per-call overhead of the cipher dominates small reads.
constexpr std::size_t BLOCK = 64 * 1024;

using Korvel::Common::SymmetricAlgorithm;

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
    if (!Korvel::Common::RemoveOldTarget(target, "Encrypt file, about to delete file ")) return false;
    // The cipher text goes to a part file that replaces the target only once it is complete.
    const std::filesystem::path part = target.string() + ".part";
    bool ok = false;
    {
        std::ifstream input(source, std::ios::binary);
        if (!input) {
            KLOG_ERR("Unable to open the file to encrypt " + source.string());
            return false;
        }
        std::ofstream output(part, std::ios::binary | std::ios::trunc);
        if (!output) {
            KLOG_ERR("Unable to create the encrypted file " + part.string());
            return false;
        }
        ok = Encrypt(input, output, *cipher);
        output.close();
        ok = ok && !output.fail();
    }
    if (ok) std::filesystem::rename(part, target, error);
    if (!ok || error) {
        KLOG_ERR("Unable to encrypt " + source.string());
        std::filesystem::remove(part, error);
        return false;
    }
    KLOG_EXIT();
    return true;
}
