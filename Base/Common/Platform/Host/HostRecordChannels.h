#pragma once

#include "Base/Common/Platform/IRecordChannels.h"

#include <filesystem>

namespace Korvel::Common::Platform::Host {

/// Record channels as Unix-domain sequenced-packet sockets in one folder that only the service's
/// account may change ("/var/run/korvel-ipc" below the file-system root, mode 0711: others reach a
/// socket by its name but cannot list or add any). A channel's socket is mode 0666 when every
/// account may write, else owned by the one writer with mode 0600; the creating end also refuses
/// a connection whose kernel-given uid is not the writer's. The kernel keeps the records, so a
/// sender can neither write into the reader's memory nor hold a lock that the reader needs.
class HostRecordChannels : public IRecordChannels {
public:
    std::expected<std::shared_ptr<IRecordChannel>, std::string> Create(const std::string& name, std::size_t recordSize,
                                                                       std::size_t capacity,
                                                                       std::optional<std::uint32_t> writerUid) override;
    std::expected<std::shared_ptr<IRecordChannel>, std::string> Open(const std::string& name, std::size_t recordSize,
                                                                     std::size_t capacity) override;
    bool Remove(const std::string& name) override;
    bool Exists(const std::string& name) const override;

    /// The folder of the channels.
    static std::filesystem::path Folder();
};

}  // namespace Korvel::Common::Platform::Host
