// The queue base on real queues of the system, in one process: one bench creates a queue (the
// service's part), another opens it (a user process's part).
#include "Tests/IPC/IPCTestSupport.h"

#include <sys/stat.h>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;
using Korvel::Common::IPCMessage;
using Korvel::CORE::IPCRegisterMessage;
using Korvel::CORE::IPCTransportMessage;

class IPCBaseTest : public IPCTestBase {
protected:
    std::string Name(const std::string& suffix) {
        const auto name = bench.Names().registerQueue + "_" + suffix;
        leftovers.push_back(name);
        return name;
    }
    QueueBench bench;
    /// The other end of the bench's queues.
    QueueBench other{bench.Names()};
};

TEST_F(IPCBaseTest, LongestTextsCrossARealQueueIntactBothWays) {
    const auto name = Name("T");
    ASSERT_TRUE(bench.CreateQueue(name, IPCTransportMessage{}));
    ASSERT_TRUE(other.OpenQueue(name));
    const IPCMessage message(30, 32018, std::string(63, 'n'), std::string(65279, 'v'));
    auto record = *IPCTransportMessage::FromMessage(message);
    record.processId = 77;
    for (const auto& [writer, reader] : {std::pair{&other, &bench}, std::pair{&bench, &other}}) {
        ASSERT_TRUE(writer->WriteQueue(name, record));
        const auto read = reader->ReadTransportQueue(name, 2000ms);
        ASSERT_TRUE(read.record);
        EXPECT_FALSE(read.error);
        EXPECT_EQ(read.record->ToMessage(), message);
        EXPECT_EQ(read.record->processId, 77u);
    }
    // The kernel names the sender of what the creating end reads, and the creator of what was opened.
    ASSERT_TRUE(other.WriteQueue(name, record));
    const auto read = bench.ReadTransportQueue(name, 2000ms);
    ASSERT_TRUE(read.sender);
    EXPECT_EQ(read.sender->uid, ::geteuid());
    EXPECT_EQ(read.sender->pid, static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(other.QueueCreator(name));
    EXPECT_EQ(other.QueueCreator(name)->uid, ::geteuid());
    EXPECT_FALSE(bench.QueueCreator(name));
}

TEST_F(IPCBaseTest, ARecordOfAnotherSizeIsDroppedAndMarkedAndItsWriterLetGo) {
    const auto name = Name("T");
    ASSERT_TRUE(bench.CreateQueue(name, IPCTransportMessage{}));
    ASSERT_TRUE(other.OpenQueue(name));
    ASSERT_TRUE(other.WriteQueue(name, IPCRegisterMessage{}));  // larger than a transport record
    // A short record and one of a megabyte written by another program.
    for (const std::size_t size : {std::size_t{100}, std::size_t{1} << 20}) {
        auto raw = Korvel::Common::Platform::RecordChannels().Open(name, size, 2);
        ASSERT_TRUE(raw) << raw.error();
        const std::vector<std::byte> image(size, std::byte{0x41});
        EXPECT_EQ((*raw)->Send(image, 2000ms), Korvel::Common::Platform::SendStatus::Sent);
    }
    for (int i = 0; i < 3; ++i) {
        const auto read = bench.ReadTransportQueue(name, 2000ms);
        EXPECT_FALSE(read.record);
        EXPECT_TRUE(read.error);
    }
    EXPECT_EQ(LogCount(root, "ERROR IN MESSAGE SIZE"), 3u);
    // The writer of a wrong record is not heard any more; a new writer is.
    EXPECT_FALSE(other.WriteQueue(name, IPCTransportMessage{}));
    ASSERT_TRUE(other.OpenQueue(name));
    ASSERT_TRUE(other.WriteQueue(name, IPCTransportMessage{}));
    EXPECT_TRUE(bench.ReadTransportQueue(name, 2000ms).record);
}

TEST_F(IPCBaseTest, AnEmptyQueueGivesNoRecordAndNoMark) {
    const auto name = Name("T");
    ASSERT_TRUE(bench.CreateQueue(name, IPCTransportMessage{}));
    const auto read = bench.ReadTransportQueue(name, 2000ms);
    EXPECT_FALSE(read.record);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(LogCount(root, "Timeout reading " + name), 1u);
}

TEST_F(IPCBaseTest, AFullQueueRefusesTheSeventeenthRecordAtTheDeadline) {
    const auto numbered = [](std::int32_t number) {
        IPCTransportMessage record;
        record.actionCode = number;
        return record;
    };
    // Records wait for a reader that does not read and for one that has not opened the queue yet (a
    // user process opens its session's queues a while after it registered) alike, in order.
    for (const bool readerFirst : {true, false}) {
        SCOPED_TRACE(readerFirst ? "reader open" : "no reader yet");
        const auto name = Name(readerFirst ? "R" : "N");
        ASSERT_TRUE(bench.CreateQueue(name, IPCTransportMessage{}));
        if (readerFirst) {
            ASSERT_TRUE(other.OpenQueue(name));
        }
        for (std::int32_t i = 0; i < 16; ++i) ASSERT_TRUE(bench.WriteQueue(name, numbered(i))) << i;
        EXPECT_FALSE(bench.WriteQueue(name, numbered(99)));
        if (!readerFirst) {
            ASSERT_TRUE(other.OpenQueue(name));
            bench.DeliverKept(name);
        }
        // One record taken makes room for one more.
        auto read = other.ReadTransportQueue(name, 2000ms);
        ASSERT_TRUE(read.record);
        EXPECT_EQ(read.record->actionCode, 0);
        EXPECT_TRUE(bench.WriteQueue(name, numbered(16)));
        for (std::int32_t i = 1; i <= 16; ++i) {
            read = other.ReadTransportQueue(name, 2000ms);
            ASSERT_TRUE(read.record) << i;
            EXPECT_EQ(read.record->actionCode, i);
        }
    }
    EXPECT_EQ(LogCount(root, "queue is full 16"), 2u);
}

TEST_F(IPCBaseTest, NamesNeverCreatedOrOpenedTouchNoSystemQueue) {
    const auto name = Name("NEVER");
    EXPECT_FALSE(bench.WriteQueue(name, IPCTransportMessage{}));
    EXPECT_FALSE(bench.WriteQueue(name, IPCRegisterMessage{}));
    const auto read = bench.ReadTransportQueue(name, 2000ms);
    EXPECT_FALSE(read.record);
    EXPECT_TRUE(read.error);
    EXPECT_EQ(LogCount(root, "NO QUEUE " + name), 3u);
    EXPECT_FALSE(bench.QueuePresent(name));
    EXPECT_FALSE(bench.OpenQueue(name));
    EXPECT_FALSE(bench.QueuePresent(name));
    EXPECT_FALSE(bench.TryDeleteQueue(name));
}

TEST_F(IPCBaseTest, QueuesAreOpenToEveryoneOrToTheirWriterAloneInAFolderOfTheService) {
    const auto shared = Name("SHARED");
    const auto own = Name("OWN");
    ASSERT_TRUE(bench.CreateQueue(shared, IPCRegisterMessage{}));
    ASSERT_TRUE(bench.CreateQueue(own, IPCTransportMessage{}, 65534));
    const auto owner = std::to_string(::geteuid());
    EXPECT_EQ(StatQueue(shared), owner + " 666");
    EXPECT_EQ(StatQueue(own), "65534 600");
    struct stat folder {};
    ASSERT_EQ(::lstat(QueueFolder().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_EQ(folder.st_mode & 07777, 0711u);
    // An existing queue fails the creation.
    EXPECT_FALSE(bench.CreateQueue(shared, IPCRegisterMessage{}));
    EXPECT_FALSE(bench.CreateQueue(own, IPCTransportMessage{}, 65534));
    EXPECT_EQ(LogCount(root, "Error creting queue"), 2u);
    // Only the writer's account is heard: this process (root, another account) may connect, but
    // what it writes never reaches the reader.
    ASSERT_TRUE(other.OpenQueue(own));
    EXPECT_FALSE(other.WriteQueue(own, IPCTransportMessage{}) && bench.ReadTransportQueue(own, 1000ms).record);
    // Removal leaves what is open working, and a second removal finds nothing.
    ASSERT_TRUE(other.OpenQueue(shared));
    EXPECT_TRUE(bench.TryDeleteQueue(shared));
    EXPECT_FALSE(bench.QueuePresent(shared));
    EXPECT_FALSE(other.OpenQueue(shared));
    EXPECT_TRUE(other.WriteQueue(shared, IPCRegisterMessage{}));
    EXPECT_TRUE(bench.ReadRegisterQueue(shared, 2000ms).record);
    EXPECT_FALSE(bench.TryDeleteQueue(shared));
}

TEST_F(IPCBaseTest, PostingNeedsACallbackThatReturns) {
    auto record = *IPCTransportMessage::FromMessage(IPCMessage(1, 2, "a", "b"));
    EXPECT_FALSE(bench.PostNewMessage(record, 77));
    EXPECT_EQ(LogCount(root, "IPCBase Invalid callback"), 1u);

    std::vector<std::pair<IPCMessage, std::uint64_t>> received;
    bench.SetMessageCallback(
        [&received](const IPCMessage& message, std::uint64_t sender) { received.emplace_back(message, sender); });
    EXPECT_TRUE(bench.PostNewMessage(record, 77));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, IPCMessage(1, 2, "a", "b"));
    EXPECT_EQ(received[0].second, 77u);

    bench.SetMessageCallback([](const IPCMessage&, std::uint64_t) { throw std::runtime_error("50% done"); });
    EXPECT_FALSE(bench.PostNewMessage(record, 77));
    EXPECT_EQ(LogCount(root, "Exception on post IPC message: 50%% done"), 1u);
    bench.SetMessageCallback([](const IPCMessage&, std::uint64_t) { throw 7; });
    EXPECT_FALSE(bench.PostNewMessage(record, 77));
    EXPECT_EQ(LogCount(root, "Unkown exception on post IPC message"), 1u);
}

TEST_F(IPCBaseTest, TheMainReaderThreadStartsOnceAndStopsWhenAsked) {
    bench.StopMainReaderThread();  // none runs: returns at once
    bench.StartMainReaderThread();
    bench.StartMainReaderThread();
    EXPECT_EQ(bench.threadsStarted.load(), 1);
    bench.StopMainReaderThread();
    EXPECT_EQ(LogCount(root, "Stopping ipc main thread"), 1u);
    bench.StopMainReaderThread();
    EXPECT_EQ(LogCount(root, "Stopping ipc main thread"), 1u);
}

}  // namespace
