#include "CORE/CommunicationSystem/IPC/IPCRegisterMessage.h"

#include "CORE/CommunicationSystem/IPC/IPCRecordText.h"

namespace Korvel::CORE {

bool IPCRegisterMessage::SetUserName(const std::string& name) { return IPCRecordText::Store(userName, name); }

bool IPCRegisterMessage::SetProcessPath(const std::string& path) { return IPCRecordText::Store(processPath, path); }

std::string IPCRegisterMessage::UserName() const { return IPCRecordText::Load(userName); }

std::string IPCRegisterMessage::ProcessPath() const { return IPCRecordText::Load(processPath); }

std::optional<IPCRegisterMessage> IPCRegisterMessage::FromBytes(std::span<const std::byte> bytes) {
    IPCRegisterMessage record;
    if (!IPCRecordText::FromBytes(record, bytes)) return std::nullopt;
    return record;
}

}  // namespace Korvel::CORE
