// The two records exchanged over the IPC queues: their texts and the readers of received images.
#include "CORE/CommunicationSystem/IPC/IPCRegisterMessage.h"
#include "CORE/CommunicationSystem/IPC/IPCTransportMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Korvel::Common::IPCMessage;
using Korvel::CORE::IPCRegisterMessage;
using Korvel::CORE::IPCTransportMessage;

TEST(IPCRecordsTest, TextsTravelWhileTheirZeroByteFitsAndAreRefusedBeyond) {
    struct Case {
        std::size_t nameLength;
        std::size_t valueLength;
        bool accepted;
    };
    for (const Case& c :
         {Case{0, 0, true}, Case{63, 65279, true}, Case{64, 1, false}, Case{1, 65280, false}, Case{64, 65280, false}}) {
        SCOPED_TRACE(testing::Message() << c.nameLength << "/" << c.valueLength);
        const IPCMessage message(30, 32018, std::string(c.nameLength, 'n'), std::string(c.valueLength, 'v'));
        const auto record = IPCTransportMessage::FromMessage(message);
        ASSERT_EQ(record.has_value(), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(record->processId, 0u);
        EXPECT_EQ(record->ToMessage(), message);
        // The rest of each field is zero.
        EXPECT_EQ(record->paramName[c.nameLength], '\0');
        EXPECT_EQ(record->paramValue[sizeof(record->paramValue) - 1], '\0');
    }
}

TEST(IPCRecordsTest, RegistrationTextsHaveTheSameLimits) {
    IPCRegisterMessage record;
    EXPECT_TRUE(record.SetUserName(std::string(63, 'u')));
    EXPECT_EQ(record.UserName(), std::string(63, 'u'));
    EXPECT_FALSE(record.SetUserName(std::string(64, 'u')));
    EXPECT_EQ(record.UserName(), "");
    EXPECT_TRUE(record.SetProcessPath(std::string(65279, 'p')));
    EXPECT_EQ(record.ProcessPath().size(), 65279u);
    EXPECT_FALSE(record.SetProcessPath(std::string(65280, 'p')));
    EXPECT_EQ(record.ProcessPath(), "");
}

TEST(IPCRecordsTest, ReadersTakeOnlyImagesOfTheRecordSize) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{100}, sizeof(IPCTransportMessage) - 1, sizeof(IPCTransportMessage),
          sizeof(IPCRegisterMessage), sizeof(IPCRegisterMessage) + 1}) {
        SCOPED_TRACE(size);
        const std::vector<std::byte> image(size, std::byte{'A'});
        EXPECT_EQ(IPCTransportMessage::FromBytes(image).has_value(), size == sizeof(IPCTransportMessage));
        EXPECT_EQ(IPCRegisterMessage::FromBytes(image).has_value(), size == sizeof(IPCRegisterMessage));
    }
}

TEST(IPCRecordsTest, UnterminatedTextsEndAtTheirFieldsEnd) {
    // Every byte 'A': no zero byte in any text field.
    const std::vector<std::byte> transport(sizeof(IPCTransportMessage), std::byte{'A'});
    const auto message = IPCTransportMessage::FromBytes(transport)->ToMessage();
    EXPECT_EQ(message.paramName, std::string(64, 'A'));
    EXPECT_EQ(message.paramValue, std::string(65280, 'A'));
    const std::vector<std::byte> registration(sizeof(IPCRegisterMessage), std::byte{'A'});
    const auto record = IPCRegisterMessage::FromBytes(registration);
    EXPECT_EQ(record->UserName(), std::string(64, 'A'));
    EXPECT_EQ(record->ProcessPath(), std::string(65280, 'A'));
}

TEST(IPCRecordsTest, ImagesKeepTheFieldsAtTheirOffsets) {
    IPCTransportMessage record = *IPCTransportMessage::FromMessage(IPCMessage(-7, 518, "n", "v"));
    record.processId = 0x0102030405060708ULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::int32_t product = 0;
    std::memcpy(&product, bytes + 0, 4);
    std::int32_t action = 0;
    std::memcpy(&action, bytes + 4, 4);
    std::uint64_t pid = 0;
    std::memcpy(&pid, bytes + 65352, 8);
    EXPECT_EQ(product, -7);
    EXPECT_EQ(action, 518);
    EXPECT_EQ(bytes[8], 'n');
    EXPECT_EQ(bytes[72], 'v');
    EXPECT_EQ(pid, 0x0102030405060708ULL);
}

}  // namespace
