#include "CORE/Business/ConfigurationEncryptor.h"

#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Security/SymmetricAlgorithm.h"
#include "Base/Common/Util/AtomicFileWriter.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <fstream>
#include <iterator>
#include <limits>

namespace Korvel::CORE {

namespace {

constexpr std::size_t ZERO_TAIL = 32;
constexpr std::size_t SLACK = 256;

// One update step over the whole input, no final step: only complete blocks come out.
std::vector<unsigned char> Transform(const unsigned char* input, std::size_t length,
                                     Common::SymmetricAlgorithm::Mode mode) {
    auto cipher = Common::Encryption::CreateCipher();
    if (!cipher || length > static_cast<std::size_t>(std::numeric_limits<int>::max() - SLACK)) return {};
    if (!cipher->Initialize(mode, mode == Common::SymmetricAlgorithm::Decrypt)) return {};
    std::vector<unsigned char> output(length + SLACK);
    int produced = 0;
    if (!cipher->Process(input, static_cast<int>(length), output.data(), produced)) return {};
    output.resize(static_cast<std::size_t>(produced));
    return output;
}

}  // namespace

std::vector<unsigned char> ConfigurationEncryptor::Encrypt(const std::string& text) const {
    KLOG_ENTER();
    std::vector<unsigned char> plain(text.begin(), text.end());
    plain.resize(text.size() + ZERO_TAIL, 0);
    auto output = Transform(plain.data(), plain.size(), Common::SymmetricAlgorithm::Encrypt);
    KLOG_EXIT();
    return output;
}

std::string ConfigurationEncryptor::Decrypt(const std::vector<unsigned char>& data) const {
    KLOG_ENTER();
    const auto output = Transform(data.data(), data.size(), Common::SymmetricAlgorithm::Decrypt);
    KLOG_EXIT();
    return std::string(output.begin(), output.end());
}

bool ConfigurationEncryptor::Encrypt(const std::string& text, const std::filesystem::path& file) const {
    KLOG_ENTER();
    const auto bytes = Encrypt(text);
    if (bytes.empty()) {
        KLOG_ERR(boost::format("Nothing to write, the text was not encrypted: %1%") % file.string());
        return false;
    }
    std::string error;
    const bool ok =
        Common::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &error);
    if (!ok) KLOG_ERR(boost::format("Cannot writer the file: %1% (%2%)") % file.string() % error);
    KLOG_EXIT();
    return ok;
}

std::string ConfigurationEncryptor::Decrypt(const std::filesystem::path& file) const {
    KLOG_ENTER();
    std::ifstream input(file, std::ios::binary);
    if (!input.is_open()) {
        KLOG_ERR(boost::format("Cannot open the file in reader: %1%") % file.string());
        return {};
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) {
        KLOG_ERR(boost::format("Cannot read the file: %1%") % file.string());
        return {};
    }
    auto text = Decrypt(bytes);
    KLOG_EXIT();
    return text;
}

}  // namespace Korvel::CORE
