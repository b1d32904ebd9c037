#include "Base/Common/Outbox/InventoryBase.h"

#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RemoveFilesManager.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

namespace fs = std::filesystem;

namespace {

bool RemoveTemporary(const fs::path& file) {
    return RemoveFilesManager::RemoveFile(file.parent_path().string(), file.filename().string());
}

}  // namespace

InventoryBase::InventoryBase(const ProductCodes& productCode, NewFileCallback callback,
                             std::optional<std::string> customExtension)
    : _callback(std::move(callback)) {
    if (!customExtension) KLOG_DET("Inventory custom extension not set");
    const std::string extension =
        "." + boost::to_lower_copy(customExtension ? *customExtension : GetModuleName(productCode));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Platform::Clock().Now().time_since_epoch()).count();
    const fs::path name = HostInfoProvider::GetHostName() + std::to_string(seconds);
    const fs::path temp = Paths(Paths::Temp).AppData();
    _tempDocument = fs::path(temp / name).replace_extension(extension);
    _tempEncrypted = fs::path(temp / name).replace_extension(".crypted");
    _tempArchive = fs::path(temp / name).replace_extension(".zip");
    _outFile = fs::path(Paths(Paths::Out).AppData() / name).replace_extension(extension);
}

InventoryBase::~InventoryBase() {
    if (_document.is_open()) _document.close();
    CleanUpFiles();
}

bool InventoryBase::Write(boost::property_tree::ptree&& tree) {
    try {
        _document.open(_tempDocument, std::ios::binary | std::ios::trunc);
        WriteDocument(_document, std::move(tree));
        _document.flush();
        _document.close();

        const std::pair<const char*, bool (InventoryBase::*)()> steps[] = {
            {"CompressTempFile", &InventoryBase::CompressTempFile},
            {"EncryptTempFile", &InventoryBase::EncryptTempFile},
            {"CopyTempFileToOutBox", &InventoryBase::CopyTempFileToOutBox},
            {"CleanUpFiles", &InventoryBase::CleanUpFiles},
        };
        for (const auto& [name, step] : steps) {
            if ((this->*step)()) continue;
            if (step != &InventoryBase::CleanUpFiles) KLOG_DET("Unset callback InventoryBase");
            KLOG_ERR(name);
            return false;
        }
        return true;
    } catch (const std::exception& exception) {
        KLOG_ERR(std::string("Error writing inventory file detail : ") + exception.what());
        return false;
    }
}

bool InventoryBase::CompressTempFile() {
    if (!CompressFile(_tempDocument, _tempArchive)) return false;
    KLOG_DBG(boost::format("File %s compresed") % _tempDocument.string());
    return true;
}

bool InventoryBase::EncryptTempFile() {
    if (!AgentEncryptFile(_tempArchive, _tempEncrypted)) return false;
    KLOG_DBG(boost::format("File %s encrypted") % _tempArchive.string());
    return true;
}

bool InventoryBase::CopyTempFileToOutBox() {
    fs::copy_file(_tempEncrypted, _outFile, fs::copy_options::overwrite_existing, _lastError);
    if (_lastError) return false;
    RiseNewFileCallback(_outFile);
    return true;
}

bool InventoryBase::CleanUpFiles() {
    const bool document = RemoveTemporary(_tempDocument);
    const bool archive = RemoveTemporary(_tempArchive);
    const bool encrypted = RemoveTemporary(_tempEncrypted);
    if (document && archive && encrypted) {
        KLOG_INF("Inventory temp files have been deleted");
        return true;
    }
    KLOG_DBG("Not all inventory temp files have been deleted");
    return false;
}

void InventoryBase::RiseNewFileCallback(const fs::path& file) const {
    if (_callback) _callback(fs::path(file));
}

}  // namespace Korvel::Common
