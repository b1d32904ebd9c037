#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Korvel::Common::Platform {

/// The process at the other end of a channel connection, as the kernel gives it (never as the
/// process claims).
struct RecordPeer {
    std::uint32_t uid = 0;
    std::uint32_t pid = 0;
};

/// What one receive gave.
enum class RecordStatus {
    /// A record of exactly the expected size.
    Record,
    /// Nothing arrived before the time-out.
    TimedOut,
    /// A record of another size arrived; it was dropped, and the connection it came on closed.
    WrongSize,
    /// The channel cannot carry records any more (the other end closed it).
    Broken,
};

/// The outcome of one receive; `sender` is set with Record and WrongSize.
struct RecordReceipt {
    RecordStatus status = RecordStatus::TimedOut;
    /// Size of the record as sent.
    std::size_t size = 0;
    std::optional<RecordPeer> sender;
};

/// What one send gave.
enum class SendStatus {
    Sent,
    /// No room until the time-out.
    Full,
    /// On the creating end: no reader connected, and the records kept for one fill the capacity
    /// until the time-out.
    NoReader,
    Broken,
};

/// One end of a named channel that carries whole records of fixed size between local processes,
/// through the kernel: no memory and no lock is shared with the process at the other end. Safe
/// to use from several threads.
class IRecordChannel {
public:
    virtual ~IRecordChannel() = default;
    /// Waits up to `timeout` for one record and copies it into `buffer` (whose size is the
    /// expected record size).
    virtual RecordReceipt Receive(std::span<std::byte> buffer, std::chrono::milliseconds timeout) = 0;
    /// Sends one record, waiting up to `timeout` for room. On the creating end a record sent while
    /// no reader is connected is kept, up to the capacity, for the next reader that connects.
    virtual SendStatus Send(std::span<const std::byte> record, std::chrono::milliseconds timeout) = 0;
    /// On the creating end: hands the records kept for a reader to one that connected since, as far
    /// as it has room, without waiting. Nothing on the opening end.
    virtual void Deliver() = 0;
    /// The process at the other end: on an opened end the one that created the channel; empty on
    /// the creating end.
    virtual std::optional<RecordPeer> Peer() const = 0;
    /// Records sent on this end that the reader has not taken yet (on the creating end: towards
    /// the newest reader, and those kept for a reader).
    virtual std::size_t RecordsWaiting() const = 0;
    /// On the creating end: the oldest trouble met while accepting connections that the caller has
    /// not taken yet (an accept that failed, an account refused at its limit of connections), each
    /// cause once until it clears; a text for the log. Nothing on the opening end.
    virtual std::optional<std::string> TakeProblem() = 0;
};

/// The named record channels of the local machine. The creating end (the service's) reads what
/// every connected writer sends and writes to the newest connected reader; the opening end (a
/// user process's) reads and writes its one connection. Names are plain file names.
class IRecordChannels {
public:
    virtual ~IRecordChannels() = default;
    /// Creates the channel `name` (an existing one of that name fails the creation). Only
    /// `writerUid` may connect when it is set (the channel is handed to that account alone),
    /// every account otherwise. The creating end's sends wait once `capacity` records of
    /// `recordSize` bytes are unread. The error is a text for the log.
    virtual std::expected<std::shared_ptr<IRecordChannel>, std::string> Create(
        const std::string& name, std::size_t recordSize, std::size_t capacity,
        std::optional<std::uint32_t> writerUid) = 0;
    /// Connects to the existing channel `name`; its sends wait once `capacity` records of
    /// `recordSize` bytes are unread (or fewer, where the system's limit for the account is lower).
    /// The error is a text for the log.
    virtual std::expected<std::shared_ptr<IRecordChannel>, std::string> Open(const std::string& name,
                                                                             std::size_t recordSize,
                                                                             std::size_t capacity) = 0;
    /// Removes the channel's name from the system; open ends keep working, nobody can open it any
    /// more. False when there was none.
    virtual bool Remove(const std::string& name) = 0;
    /// Whether a channel of that name exists; an error while asking counts as absent.
    virtual bool Exists(const std::string& name) const = 0;
};

}  // namespace Korvel::Common::Platform
