#include "Base/Common/Configurations/HelvioChannelCertificate.h"

#include "Base/Common/Configurations/HelvioChannelKey.h"

#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace Korvel::Common::Configurations {

IO::HTTP::ServerCertificateFiles HelvioChannelCertificate::Files(std::uint16_t port) {
    const auto folder = HelvioChannelKey::File().parent_path();
    const std::string stem = "helvio-channel-" + std::to_string(port);
    return {folder / (stem + "-key.pem"), folder / (stem + "-cert.pem")};
}

bool HelvioChannelCertificate::IsTrustworthy(const std::filesystem::path& certificate) {
    struct stat status {};
    if (::lstat(certificate.c_str(), &status) != 0) return false;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace Korvel::Common::Configurations
