// The queue base on real queues of the system, in one process.
#include "Tests/IPC/IPCTestSupport.h"

#include <boost/interprocess/ipc/message_queue.hpp>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;
using Korvel::Common::IPCMessage;
using Korvel::CORE::IPCQueueAccess;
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
};

TEST_F(IPCBaseTest, LongestTextsCrossARealQueueIntact) {
    const auto name = Name("T");
    ASSERT_TRUE(bench.CreateQueue(name, IPCTransportMessage{}));
    const IPCMessage message(30, 32018, std::string(63, 'n'), std::string(65279, 'v'));
    auto record = *IPCTransportMessage::FromMessage(message);
    record.processId = 77;
    ASSERT_TRUE(bench.WriteQueue(name, record));
    const auto read = bench.ReadTransportQueue(name, 2000ms);
    ASSERT_TRUE(read.record);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.record->ToMessage(), message);
    EXPECT_EQ(read.record->processId, 77u);
}

TEST_F(IPCBaseTest, ARecordOfAnotherSizeIsDroppedAndMarked) {
    const auto name = Name("T");
    ASSERT_TRUE(bench.CreateQueue(name, IPCRegisterMessage{}));
    ASSERT_TRUE(bench.WriteQueue(name, IPCRegisterMessage{}));  // larger than a transport record
    {
        // A short record written by another program.
        boost::interprocess::message_queue raw(boost::interprocess::open_only, name.c_str());
        const char shortRecord[100] = {};
        raw.send(shortRecord, sizeof shortRecord, 0);
    }
    for (int i = 0; i < 2; ++i) {
        const auto read = bench.ReadTransportQueue(name, 2000ms);
        EXPECT_FALSE(read.record);
        EXPECT_TRUE(read.error);
    }
    EXPECT_EQ(LogCount(root, "ERROR IN MESSAGE SIZE"), 2u);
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
    const auto name = Name("T");
    ASSERT_TRUE(bench.CreateQueue(name, IPCTransportMessage{}));
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(bench.WriteQueue(name, IPCTransportMessage{})) << i;
    EXPECT_FALSE(bench.WriteQueue(name, IPCTransportMessage{}));
    EXPECT_EQ(LogCount(root, "queue is full 16"), 1u);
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

TEST_F(IPCBaseTest, QueuesAreOpenToEveryoneOrToTheirOwnerAlone) {
    const auto shared = Name("SHARED");
    const auto own = Name("OWN");
    ASSERT_TRUE(bench.CreateQueue(shared, IPCRegisterMessage{}, IPCQueueAccess::Everyone));
    ASSERT_TRUE(bench.CreateQueue(own, IPCTransportMessage{}, IPCQueueAccess::OwnerOnly));
    const auto owner = std::to_string(::geteuid());
    EXPECT_TRUE(StatQueue(shared).starts_with(owner + " 666 ")) << StatQueue(shared);
    EXPECT_TRUE(StatQueue(own).starts_with(owner + " 600 ")) << StatQueue(own);
    // Open-or-create takes an existing queue; owner-only creation never does.
    EXPECT_TRUE(bench.CreateQueue(shared, IPCRegisterMessage{}, IPCQueueAccess::Everyone));
    EXPECT_FALSE(bench.CreateQueue(own, IPCTransportMessage{}, IPCQueueAccess::OwnerOnly));
    EXPECT_EQ(LogCount(root, "Error creting queue"), 1u);
    // Removal leaves the handle working, and a second removal finds nothing.
    EXPECT_TRUE(bench.TryDeleteQueue(own));
    EXPECT_FALSE(bench.QueuePresent(own));
    EXPECT_TRUE(bench.WriteQueue(own, IPCTransportMessage{}));
    EXPECT_FALSE(bench.TryDeleteQueue(own));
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
