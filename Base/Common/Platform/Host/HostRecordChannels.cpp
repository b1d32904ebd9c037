#include "Base/Common/Platform/Host/HostRecordChannels.h"

#include "Base/Common/Platform/Platform.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace Korvel::Common::Platform::Host {

namespace {

using Steady = std::chrono::steady_clock;

/// Connections the creating end keeps at once; a newer one pushes out the oldest, so that
/// connections that never send cannot use up the service's descriptors.
constexpr std::size_t MAX_CONNECTIONS = 32;
/// Connections that one account may hold at once on all the channels this process created. A user
/// process holds three (the registration channel and its session's two), and an account has one
/// session per login: twenty logins of one account at once stay below it.
constexpr std::size_t MAX_CONNECTIONS_PER_ACCOUNT = 64;
/// Troubles kept for the caller to report; more of them at once are left out.
constexpr std::size_t MAX_PROBLEMS_KEPT = 16;
/// Pause before the next accept once one failed for want of descriptors or memory (the waiting
/// connection keeps the listener readable, which would turn the wait into a spin).
constexpr std::chrono::milliseconds ACCEPT_RETRY_SLICE{100};
constexpr int LISTEN_BACKLOG = 16;
/// Longest wait between two tries of a send that found no room: the kernel reports room only
/// once three quarters of the buffer are free again.
constexpr std::chrono::milliseconds SEND_RETRY_SLICE{20};

std::string ErrorText(const std::string& what, int error) {
    return what + ": " + std::system_category().message(error);
}

/// A descriptor closed with its owner.
class ChannelDescriptor {
public:
    explicit ChannelDescriptor(int fd) : _fd(fd) {}
    ~ChannelDescriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    ChannelDescriptor(const ChannelDescriptor&) = delete;
    ChannelDescriptor& operator=(const ChannelDescriptor&) = delete;
    int Get() const { return _fd; }
    /// Gives up ownership.
    int Release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

bool ValidName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<sockaddr_un> AddressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

std::optional<RecordPeer> PeerOf(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return std::nullopt;
    return RecordPeer{static_cast<std::uint32_t>(credentials.uid), static_cast<std::uint32_t>(credentials.pid)};
}

/// Bytes the kernel counts against a sender for one unread record of `size` bytes, its own
/// bookkeeping included; measured once per size on a socket pair of this process.
std::size_t ChargePerRecord(std::size_t size) {
    static std::mutex mutex;
    static std::map<std::size_t, std::size_t> measured;
    std::lock_guard lock(mutex);
    if (const auto found = measured.find(size); found != measured.end()) return found->second;
    std::size_t charge = size + 4096;  // when it cannot be measured
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
        const int room = static_cast<int>(std::min<std::size_t>(size + 65536, INT_MAX / 2));
        (void)::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        const std::vector<char> record(size);
        int bytes = 0;
        if (::send(pair[0], record.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size) &&
            ::ioctl(pair[0], SIOCOUTQ, &bytes) == 0 && bytes > 0)
            charge = static_cast<std::size_t>(bytes);
        ::close(pair[0]);
        ::close(pair[1]);
    }
    measured.emplace(size, charge);
    return charge;
}

/// Gives a sending socket room for exactly `capacity` unread records of `size` bytes: a send
/// waits while the bytes charged reach the buffer size, which Linux sets to twice the value
/// given. Only root may pass the system's limit; other accounts get that limit.
void SetRoom(int fd, std::size_t size, std::size_t capacity) {
    const int value = static_cast<int>(std::min<std::size_t>(capacity * ChargePerRecord(size) / 2, INT_MAX / 2));
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &value, sizeof value) != 0)
        (void)::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
}

std::size_t RecordsUnread(int fd, std::size_t size) {
    int bytes = 0;
    if (::ioctl(fd, SIOCOUTQ, &bytes) != 0 || bytes < 0) return 0;
    return static_cast<std::size_t>(bytes) / ChargePerRecord(size);
}

int RemainingMilliseconds(Steady::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

/// The connections each account holds on the channels this process created, so that one account
/// cannot take the descriptors every other account needs.
class AccountConnections {
public:
    /// Counts one more connection of `uid`; false (nothing counted) once it holds the maximum.
    static bool Take(std::uint32_t uid) {
        std::lock_guard lock(Mutex());
        auto& held = Held()[uid];
        if (held >= MAX_CONNECTIONS_PER_ACCOUNT) return false;
        ++held;
        return true;
    }
    static void Give(std::uint32_t uid) {
        std::lock_guard lock(Mutex());
        auto& held = Held();
        if (const auto found = held.find(uid); found != held.end() && --found->second == 0) held.erase(found);
    }

private:
    // Never destroyed: a connection may close while the process ends.
    static std::mutex& Mutex() {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    static std::map<std::uint32_t, std::size_t>& Held() {
        static auto* held = new std::map<std::uint32_t, std::size_t>;
        return *held;
    }
};

/// One connection of a channel and the process at its other end; `counted` when it counts against
/// its account's connections (those the creating end accepted).
struct Connection {
    Connection(int fd, RecordPeer peer, bool counted = false) : socket(fd), peer(peer), counted(counted) {}
    ~Connection() {
        if (counted) AccountConnections::Give(peer.uid);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ChannelDescriptor socket;
    const RecordPeer peer;
    const bool counted;
};

enum class Take { Nothing, Closed, Taken };

/// One record from the connection without waiting; `receipt` is filled when one was taken.
Take TakeRecord(const Connection& connection, std::span<std::byte> buffer, RecordReceipt& receipt) {
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // MSG_TRUNC: the length of the record as sent, however large; what does not fit stays unread.
    const ssize_t length = ::recvmsg(connection.socket.Get(), &message, MSG_DONTWAIT | MSG_TRUNC);
    if (length < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Take::Nothing : Take::Closed;
    // A sequenced-packet socket reads 0 at its end (and for an empty record, which no writer sends).
    if (length == 0) return Take::Closed;
    receipt.size = static_cast<std::size_t>(length);
    receipt.sender = connection.peer;
    receipt.status = (message.msg_flags & MSG_TRUNC) == 0 && receipt.size == buffer.size() ? RecordStatus::Record
                                                                                           : RecordStatus::WrongSize;
    return Take::Taken;
}

enum class Put { Sent, NoRoom, Closed };

Put PutRecord(int fd, std::span<const std::byte> record) {
    const ssize_t sent = ::send(fd, record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(record.size())) return Put::Sent;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Put::NoRoom;
    return Put::Closed;
}

/// Waits until one of the descriptors is readable (or, with POLLOUT, writable), at most `milliseconds`.
void WaitFor(const std::vector<int>& fds, short events, int milliseconds) {
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back(pollfd{fd, events, 0});
    (void)::poll(polled.data(), polled.size(), milliseconds);
}

/// The creating end: a listening socket and the connections it accepted.
class ListeningEnd : public IRecordChannel {
public:
    ListeningEnd(int listener, std::size_t recordSize, std::size_t capacity, std::optional<std::uint32_t> writerUid)
        : _listener(listener), _recordSize(recordSize), _capacity(capacity), _writerUid(writerUid) {}

    RecordReceipt Receive(std::span<std::byte> buffer, std::chrono::milliseconds timeout) override {
        const auto deadline = Steady::now() + timeout;
        while (true) {
            const auto connections = Accepted();
            const std::size_t count = connections.size();
            const std::size_t first = _nextReader++;
            // Each connection in turn, so that one busy writer does not starve the others.
            for (std::size_t i = 0; i < count; ++i) {
                const auto& connection = connections[(first + i) % count];
                RecordReceipt receipt;
                const Take take = TakeRecord(*connection, buffer, receipt);
                if (take == Take::Nothing) continue;
                // A writer that sends a record of another size is not one of ours: it is let go.
                if (take == Take::Closed || receipt.status == RecordStatus::WrongSize) Drop(connection);
                if (take == Take::Taken) return receipt;
            }
            const int left = RemainingMilliseconds(deadline);
            if (left == 0) return RecordReceipt{};
            std::vector<int> fds;
            for (const auto& connection : connections) fds.push_back(connection->socket.Get());
            WaitFor(WithListener(fds), POLLIN, AcceptBlocked() ? std::min(left, SliceOf(ACCEPT_RETRY_SLICE)) : left);
        }
    }

    SendStatus Send(std::span<const std::byte> record, std::chrono::milliseconds timeout) override {
        const auto deadline = Steady::now() + timeout;
        while (true) {
            const auto connections = Accepted();
            {
                std::lock_guard lock(_sendMutex);
                if (connections.empty()) {
                    // The session's process connects a while after it registered: what is sent
                    // meanwhile waits for it, as in a queue, up to the capacity.
                    if (_kept.size() < _capacity) {
                        _kept.emplace_back(record.begin(), record.end());
                        return SendStatus::Sent;
                    }
                } else {
                    // The newest reader is the session's current process; what was kept goes first.
                    const auto& reader = connections.back();
                    Put put = HandOverKept(reader->socket.Get());
                    if (put == Put::Sent) put = PutRecord(reader->socket.Get(), record);
                    if (put == Put::Sent) return SendStatus::Sent;
                    if (put == Put::Closed) {
                        Drop(reader);
                        continue;
                    }
                }
            }
            const int left = RemainingMilliseconds(deadline);
            if (left == 0) return connections.empty() ? SendStatus::NoReader : SendStatus::Full;
            if (connections.empty())
                WaitFor(WithListener({}), POLLIN, AcceptBlocked() ? std::min(left, SliceOf(ACCEPT_RETRY_SLICE)) : left);
            else
                WaitFor({connections.back()->socket.Get()}, POLLOUT,
                        std::min(left, static_cast<int>(SEND_RETRY_SLICE.count())));
        }
    }

    void Deliver() override {
        const auto connections = Accepted();
        if (connections.empty()) return;
        std::lock_guard lock(_sendMutex);
        if (HandOverKept(connections.back()->socket.Get()) == Put::Closed) Drop(connections.back());
    }

    std::optional<RecordPeer> Peer() const override { return std::nullopt; }

    std::size_t RecordsWaiting() const override {
        std::size_t kept = 0;
        {
            std::lock_guard lock(_sendMutex);
            kept = _kept.size();
        }
        std::lock_guard lock(_mutex);
        return kept + (_connections.empty() ? 0 : RecordsUnread(_connections.back()->socket.Get(), _recordSize));
    }

    std::optional<std::string> TakeProblem() override {
        std::lock_guard lock(_mutex);
        if (_problems.empty()) return std::nullopt;
        auto problem = std::move(_problems.front());
        _problems.pop_front();
        return problem;
    }

private:
    static int SliceOf(std::chrono::milliseconds slice) { return static_cast<int>(slice.count()); }

    /// Whether the last accept failed for want of a resource.
    bool AcceptBlocked() const {
        std::lock_guard lock(_mutex);
        return _acceptBlocked;
    }

    /// The descriptors to wait on, the listener among them unless accepting is blocked.
    std::vector<int> WithListener(std::vector<int> fds) const {
        if (!AcceptBlocked()) fds.insert(fds.begin(), _listener.Get());
        return fds;
    }

    /// Keeps a trouble for the caller once per cause, until the cause clears. `_mutex` is held.
    void Note(const std::string& cause, std::string text) {
        if (!_causes.insert(cause).second) return;
        if (_problems.size() < MAX_PROBLEMS_KEPT) _problems.push_back(std::move(text));
    }
    void Cleared(const std::string& cause) { _causes.erase(cause); }

    /// Sends the kept records, oldest first, as far as the reader has room; Sent once none is left.
    /// The send lock is held.
    Put HandOverKept(int fd) {
        while (!_kept.empty()) {
            const Put put = PutRecord(fd, _kept.front());
            if (put != Put::Sent) return put;
            _kept.pop_front();
        }
        return Put::Sent;
    }

    /// Accepts every waiting connection of the allowed writer; the connections now open.
    std::vector<std::shared_ptr<Connection>> Accepted() {
        std::lock_guard lock(_mutex);
        while (true) {
            const int fd = ::accept4(_listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                if (error == ECONNABORTED) continue;
                _acceptBlocked = error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
                if (_acceptBlocked) Note("accept " + std::to_string(error), ErrorText("accept", error));
                break;
            }
            if (_acceptBlocked) {
                _acceptBlocked = false;
                std::erase_if(_causes, [](const std::string& cause) { return cause.starts_with("accept "); });
            }
            const auto peer = PeerOf(fd);
            if (!peer || (_writerUid && peer->uid != *_writerUid)) {
                ::close(fd);
                continue;
            }
            const std::string account = "uid " + std::to_string(peer->uid);
            if (!AccountConnections::Take(peer->uid)) {
                ::close(fd);
                Note(account, "connection refused: " + account + " holds " +
                                  std::to_string(MAX_CONNECTIONS_PER_ACCOUNT) + " connections");
                continue;
            }
            Cleared(account);
            SetRoom(fd, _recordSize, _capacity);
            _connections.push_back(std::make_shared<Connection>(fd, *peer, true));
            if (_connections.size() > MAX_CONNECTIONS) _connections.pop_front();
        }
        return {_connections.begin(), _connections.end()};
    }

    void Drop(const std::shared_ptr<Connection>& connection) {
        std::lock_guard lock(_mutex);
        std::erase(_connections, connection);
    }

    const ChannelDescriptor _listener;
    const std::size_t _recordSize;
    const std::size_t _capacity;
    const std::optional<std::uint32_t> _writerUid;
    mutable std::mutex _mutex;
    std::deque<std::shared_ptr<Connection>> _connections;
    std::atomic<std::size_t> _nextReader{0};
    /// Under `_mutex`: the last accept failed for want of a resource; the troubles not yet taken by
    /// the caller and their causes.
    bool _acceptBlocked = false;
    std::deque<std::string> _problems;
    std::set<std::string> _causes;
    /// Held by one send (or hand-over) at a time, so that records reach the reader in the order
    /// they were sent; taken before `_mutex`, never while holding it.
    mutable std::mutex _sendMutex;
    /// Records sent while no reader was connected, oldest first.
    std::deque<std::vector<std::byte>> _kept;
};

/// The opening end: one connection to the creating end.
class ConnectedEnd : public IRecordChannel {
public:
    ConnectedEnd(int fd, RecordPeer peer, std::size_t recordSize) : _connection(fd, peer), _recordSize(recordSize) {}

    RecordReceipt Receive(std::span<std::byte> buffer, std::chrono::milliseconds timeout) override {
        const auto deadline = Steady::now() + timeout;
        while (true) {
            RecordReceipt receipt;
            const Take take = TakeRecord(_connection, buffer, receipt);
            if (take == Take::Taken) return receipt;
            if (take == Take::Closed) return RecordReceipt{RecordStatus::Broken, 0, std::nullopt};
            const int left = RemainingMilliseconds(deadline);
            if (left == 0) return RecordReceipt{};
            WaitFor({_connection.socket.Get()}, POLLIN, left);
        }
    }

    SendStatus Send(std::span<const std::byte> record, std::chrono::milliseconds timeout) override {
        const auto deadline = Steady::now() + timeout;
        while (true) {
            const Put put = PutRecord(_connection.socket.Get(), record);
            if (put == Put::Sent) return SendStatus::Sent;
            if (put == Put::Closed) return SendStatus::Broken;
            const int left = RemainingMilliseconds(deadline);
            if (left == 0) return SendStatus::Full;
            WaitFor({_connection.socket.Get()}, POLLOUT, std::min(left, static_cast<int>(SEND_RETRY_SLICE.count())));
        }
    }

    void Deliver() override {}
    std::optional<std::string> TakeProblem() override { return std::nullopt; }
    std::optional<RecordPeer> Peer() const override { return _connection.peer; }
    std::size_t RecordsWaiting() const override { return RecordsUnread(_connection.socket.Get(), _recordSize); }

private:
    const Connection _connection;
    const std::size_t _recordSize;
};

/// Makes the channel folder (and, below a test root, its missing parents, searchable by everyone)
/// and checks that it is a folder of this account that nobody else may change.
std::optional<std::string> PrepareFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (auto step = folder.parent_path(); !step.empty() && !std::filesystem::exists(step, error);
         step = step.parent_path())
        missing.push_back(step);
    for (auto step = missing.rbegin(); step != missing.rend(); ++step)
        if (::mkdir(step->c_str(), 0755) == 0) (void)::chmod(step->c_str(), 0755);
    if (::mkdir(folder.c_str(), 0711) != 0 && errno != EEXIST) return ErrorText("mkdir " + folder.string(), errno);
    const ChannelDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.Get() < 0) return ErrorText("open " + folder.string(), errno);
    struct stat info {};
    if (::fstat(directory.Get(), &info) != 0) return ErrorText("stat " + folder.string(), errno);
    if (info.st_uid != ::geteuid()) return folder.string() + " belongs to uid " + std::to_string(info.st_uid);
    if ((info.st_mode & 07777) != 0711 && ::fchmod(directory.Get(), 0711) != 0)
        return ErrorText("chmod " + folder.string(), errno);
    return std::nullopt;
}

}  // namespace

std::filesystem::path HostRecordChannels::Folder() { return SystemPath("/var/run/korvel-ipc"); }

std::expected<std::shared_ptr<IRecordChannel>, std::string> HostRecordChannels::Create(
    const std::string& name, std::size_t recordSize, std::size_t capacity, std::optional<std::uint32_t> writerUid) {
    if (!ValidName(name)) return std::unexpected("invalid channel name " + name);
    const auto folder = Folder();
    if (const auto problem = PrepareFolder(folder)) return std::unexpected(*problem);
    const auto path = folder / name;
    const auto address = AddressOf(path);
    if (!address) return std::unexpected("channel path too long: " + path.string());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(ErrorText("socket", errno));
    auto listener = std::make_shared<ListeningEnd>(fd, recordSize, capacity, writerUid);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return std::unexpected(ErrorText("bind " + path.string(), errno));
    // Mode and owner are set before listen(): nobody can connect until then.
    const bool handed = writerUid
                            ? ::chmod(path.c_str(), 0600) == 0 &&
                                  ::lchown(path.c_str(), static_cast<uid_t>(*writerUid), static_cast<gid_t>(-1)) == 0
                            : ::chmod(path.c_str(), 0666) == 0;
    if (!handed || ::listen(fd, LISTEN_BACKLOG) != 0) {
        const int failure = errno;
        ::unlink(path.c_str());
        return std::unexpected(ErrorText("prepare " + path.string(), failure));
    }
    return listener;
}

std::expected<std::shared_ptr<IRecordChannel>, std::string> HostRecordChannels::Open(const std::string& name,
                                                                                     std::size_t recordSize,
                                                                                     std::size_t capacity) {
    if (!ValidName(name)) return std::unexpected("invalid channel name " + name);
    const auto path = Folder() / name;
    const auto address = AddressOf(path);
    if (!address) return std::unexpected("channel path too long: " + path.string());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(ErrorText("socket", errno));
    ChannelDescriptor guard(fd);
    SetRoom(fd, recordSize, capacity);
    // Non-blocking: a listener whose backlog is full refuses at once instead of holding the caller.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return std::unexpected(ErrorText("connect " + path.string(), errno));
    const auto peer = PeerOf(fd);
    if (!peer) return std::unexpected("no peer credentials on " + path.string());
    return std::make_shared<ConnectedEnd>(guard.Release(), *peer, recordSize);
}

bool HostRecordChannels::Remove(const std::string& name) {
    if (!ValidName(name)) return false;
    const auto path = Folder() / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool HostRecordChannels::Exists(const std::string& name) const {
    if (!ValidName(name)) return false;
    struct stat info {};
    return ::lstat((Folder() / name).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace Korvel::Common::Platform::Host
