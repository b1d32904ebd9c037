#pragma once

#include "Base/Common/Platform/ICipherMaterial.h"

#include <filesystem>
#include <optional>

namespace Korvel::Common::Platform::Host {

/// Key material from a protected setting file: a regular file (no symbolic link) that only its
/// owner may read, holding exactly the 110 bytes of CipherKeyMaterial::FromBytes. A product build
/// reads it only from DEFAULT_PATH under the file-system root; builds with test hooks take the path
/// from KORVEL_CIPHER_MATERIAL first when it is set.
class HostCipherMaterial : public ICipherMaterial {
public:
    static constexpr const char* PATH_SETTING = "KORVEL_CIPHER_MATERIAL";
    static constexpr const char* DEFAULT_PATH = "/etc/Korvel/agent-cipher.key";

    /// `file` fixes the path; without it the path is found again at every Load.
    explicit HostCipherMaterial(std::optional<std::filesystem::path> file = std::nullopt);
    std::expected<CipherKeyMaterial, std::string> Load() const override;

private:
    std::optional<std::filesystem::path> _file;
};

}  // namespace Korvel::Common::Platform::Host
