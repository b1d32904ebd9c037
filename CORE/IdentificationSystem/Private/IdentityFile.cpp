#include "CORE/IdentificationSystem/Private/IdentityFile.h"

#include "Base/Common/Util/AtomicFileWriter.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <filesystem>
#include <system_error>

namespace Korvel::CORE {

namespace {

constexpr auto IDENTITY_FILE_MODE = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

std::filesystem::path IdentityDataFolder() {
    auto folder = Common::Paths(Common::Paths::Data).AppData();
    std::error_code ignored;  // a folder that cannot be made shows as the failed write below
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace

bool IdentityFile::Write(const std::string& value) const {
    try {
        std::string error;
        if (Common::WriteFileAtomically(IdentityDataFolder() / fileName, value, IDENTITY_FILE_MODE, &error))
            return true;
        KLOG_ERR(std::string(writeError) + error);
    } catch (const std::filesystem::filesystem_error& error) {
        KLOG_ERR(std::string(writeError) + error.what());
    } catch (const std::exception&) {
        KLOG_ERR(saveFailed);
    }
    return false;
}

std::optional<std::string> IdentityFile::Read() const {
    try {
        const auto file = IdentityDataFolder() / fileName;
        auto content = ReadFile(boost::filesystem::path(file.string()));
        if (!content) {
            KLOG_WRN(notFound);
            return std::nullopt;
        }
        return std::move(*content);
    } catch (const std::filesystem::filesystem_error& error) {
        KLOG_ERR(error.what());
    } catch (const std::exception&) {
        KLOG_ERR(readFailed);
    }
    return std::nullopt;
}

}  // namespace Korvel::CORE
