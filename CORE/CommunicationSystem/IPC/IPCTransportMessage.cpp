#include "CORE/CommunicationSystem/IPC/IPCTransportMessage.h"

#include "CORE/CommunicationSystem/IPC/IPCRecordText.h"

namespace Korvel::CORE {

std::optional<IPCTransportMessage> IPCTransportMessage::FromMessage(const Common::IPCMessage& message) {
    IPCTransportMessage record;
    record.productCode = message.productCode;
    record.actionCode = message.actionCode;
    // An over-long text refuses the record: a cut text could change what the other side does.
    if (!IPCRecordText::Store(record.paramName, message.paramName)) return std::nullopt;
    if (!IPCRecordText::Store(record.paramValue, message.paramValue)) return std::nullopt;
    return record;
}

std::optional<IPCTransportMessage> IPCTransportMessage::FromBytes(std::span<const std::byte> bytes) {
    IPCTransportMessage record;
    if (!IPCRecordText::FromBytes(record, bytes)) return std::nullopt;
    return record;
}

Common::IPCMessage IPCTransportMessage::ToMessage() const {
    return Common::IPCMessage(productCode, actionCode, IPCRecordText::Load(paramName), IPCRecordText::Load(paramValue));
}

}  // namespace Korvel::CORE
