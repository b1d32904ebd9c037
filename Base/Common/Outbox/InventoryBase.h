#pragma once

#include "Base/Common/ActionSystem/ProductCodes.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace Korvel::Common {

/// Runs the outbox chain for a document that a subclass serialises: temp/NAME.EXT is written,
/// zipped to temp/NAME.zip, encrypted to temp/NAME.crypted and copied to out/NAME.EXT, where
/// NAME is the computer name followed by the Unix time of construction.
class InventoryBase {
public:
    using NewFileCallback = std::function<void(std::filesystem::path&&)>;

    /// EXT is the lower-case custom extension, else the lower-case module word of the product.
    InventoryBase(const ProductCodes& productCode, NewFileCallback callback,
                  std::optional<std::string> customExtension = std::nullopt);
    virtual ~InventoryBase();
    InventoryBase(const InventoryBase&) = delete;
    InventoryBase& operator=(const InventoryBase&) = delete;

    /// Serialises the tree and runs the chain; false after an ERR line naming the failed step.
    bool Write(boost::property_tree::ptree&& tree);

    bool CompressTempFile();
    bool EncryptTempFile();
    bool CopyTempFileToOutBox();
    /// Removes the temporary document, archive and encrypted file; true when all three went.
    bool CleanUpFiles();
    /// Hands the callback a copy of the path, when a callback is set.
    void RiseNewFileCallback(const std::filesystem::path& file) const;

    const std::filesystem::path& TempDocument() const { return _tempDocument; }
    const std::filesystem::path& OutFile() const { return _outFile; }

protected:
    /// Reserved for subclasses; nothing calls it.
    virtual void Prepare() = 0;
    /// Serialises the tree into the open document stream.
    virtual void WriteDocument(std::ostream& out, boost::property_tree::ptree&& tree) = 0;

private:
    std::filesystem::path _tempDocument;
    std::filesystem::path _tempEncrypted;
    std::filesystem::path _tempArchive;
    std::filesystem::path _outFile;
    std::error_code _lastError;
    std::ofstream _document;
    NewFileCallback _callback;
};

}  // namespace Korvel::Common
