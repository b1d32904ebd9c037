// ipc_attacker: what a local account can do to a queue that the service reads, run as that account.
//   ipc_attacker FOLDER NAME oversize LENGTH    one record of LENGTH bytes (in a queue kept in shared
//                                               memory: one whose length field says LENGTH)
//   ipc_attacker FOLDER NAME hold [NAME ...]    takes whatever it can hold (the shared queue's lock;
//                                               connections that never send) on every NAME, prints
//                                               "holding" and waits to be killed
//   ipc_attacker FOLDER NAME flood SECONDS      records of a registration's size and of wrong sizes,
//                                               in turn, as fast as they go for SECONDS
//   ipc_attacker FOLDER NAME garbage COUNT      COUNT records of random bytes and random lengths
//   ipc_attacker FOLDER NAME register SESSION PID   one registration naming that session and process
// FOLDER is the folder of the service's sockets. It tries both forms a queue of that name may take
// (a socket in FOLDER, a queue in shared memory), prints "done" at the end and exits 0
// (its words are printed as JSON strings).
#include "CORE/CommunicationSystem/IPC/IPCRegisterMessage.h"

#include <boost/interprocess/ipc/message_queue.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/interprocess/sync/scoped_lock.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bip = boost::interprocess;
using Header = bip::ipcdetail::mq_hdr_t<bip::offset_ptr<void>>;
constexpr std::size_t USER_OFFSET = bip::ipcdetail::managed_open_or_create_impl<bip::shared_memory_object, 0, true,
                                                                                false>::ManagedOpenOrCreateUserOffset;
constexpr std::size_t CONNECTIONS_HELD = 40;

std::mt19937_64 random_bytes(20261217);

std::vector<char> Garbage(std::size_t length) {
    std::vector<char> bytes(length);
    for (auto& byte : bytes) byte = static_cast<char>(random_bytes());
    return bytes;
}

int Connect(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // A listener that does not accept (its backlog full) holds a connect at most this long.
    const timeval connecting{0, 200000};
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connecting, sizeof connecting);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    const timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

/// Sends one record, with as much room as the account may ask for; false when it did not go.
bool SendRecord(int fd, const std::vector<char>& record) {
    const int room = static_cast<int>(record.size() + 4096);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    return ::send(fd, record.data(), record.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(record.size());
}

/// The header of a queue kept in shared memory, mapped writable; empty when there is none.
struct SharedQueue {
    std::unique_ptr<bip::shared_memory_object> object;
    std::unique_ptr<bip::mapped_region> region;
    Header* header = nullptr;
};

SharedQueue MapSharedQueue(const std::string& name) {
    SharedQueue queue;
    if (!std::filesystem::exists("/dev/shm/" + name)) return queue;
    try {
        queue.object = std::make_unique<bip::shared_memory_object>(bip::open_only, name.c_str(), bip::read_write);
        queue.region = std::make_unique<bip::mapped_region>(*queue.object, bip::read_write);
        queue.header = reinterpret_cast<Header*>(static_cast<char*>(queue.region->get_address()) + USER_OFFSET);
    } catch (const std::exception& error) {
        std::cerr << "shared memory: " << error.what() << "\n";
    }
    return queue;
}

/// Queues one message by hand, with the length field the caller chooses.
void QueueByHand(Header& header, std::size_t length, const std::vector<char>& bytes) {
    {
        bip::scoped_lock<bip::interprocess_mutex> lock(header.m_mutex);
        if (header.is_full()) return;
        auto& message = header.queue_free_msg(0);
        message.priority = 0;
        message.len = length;
        std::memcpy(message.data(), bytes.data(), std::min<std::size_t>(bytes.size(), header.m_max_msg_size));
    }
    header.m_cond_recv.notify_one();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::filesystem::path socket = std::filesystem::path(argv[1]) / argv[2];
    const std::string name = argv[2];
    const std::string attack = argv[3];
    const auto shared = MapSharedQueue(name);

    if (attack == "oversize" && argc == 5) {
        const std::size_t length = std::stoull(argv[4]);
        if (shared.header) QueueByHand(*shared.header, length, std::vector<char>(shared.header->m_max_msg_size, 'A'));
        if (const int fd = Connect(socket); fd >= 0) {
            if (!SendRecord(fd, std::vector<char>(length, 'A'))) std::cout << "\"refused\"" << std::endl;
            ::close(fd);
        }
    } else if (attack == "hold") {
        std::vector<int> held;
        std::vector<std::filesystem::path> sockets{socket};
        for (int i = 4; i < argc; ++i) sockets.push_back(std::filesystem::path(argv[1]) / argv[i]);
        for (const auto& path : sockets)
            for (std::size_t i = 0; i < CONNECTIONS_HELD; ++i) {
                const int fd = Connect(path);
                if (fd < 0) break;
                held.push_back(fd);
            }
        if (shared.header) shared.header->m_mutex.lock();
        std::cout << "\"holding\"" << std::endl;
        ::pause();
    } else if (attack == "garbage" && argc == 5) {
        const std::size_t count = std::stoull(argv[4]);
        int fd = -1;
        for (std::size_t i = 0; i < count; ++i) {
            // Every third one has the size of a registration, the others any size up to 70,000.
            const std::size_t length =
                i % 3 == 0 ? sizeof(Korvel::CORE::IPCRegisterMessage) : 1 + random_bytes() % 70000;
            const auto bytes = Garbage(length);
            if (shared.header && length <= shared.header->m_max_msg_size) QueueByHand(*shared.header, length, bytes);
            if (fd < 0) fd = Connect(socket);
            // A reader that lets a writer of garbage go: connected again for the next one.
            if (fd >= 0 && !SendRecord(fd, bytes)) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) ::close(fd);
    } else if (attack == "flood" && argc == 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoll(argv[4]));
        int fd = -1;
        for (std::size_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
            const std::size_t length = sizeof(Korvel::CORE::IPCRegisterMessage) - (i % 2 == 0 ? 0 : 8);
            const auto bytes = Garbage(length);
            if (fd < 0) fd = Connect(socket);
            if (fd >= 0 && !SendRecord(fd, bytes)) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) ::close(fd);
    } else if (attack == "register" && argc == 6) {
        Korvel::CORE::IPCRegisterMessage record;
        record.sessionId = std::stoull(argv[4]);
        record.processId = std::stoull(argv[5]);
        record.userId = record.sessionId;
        std::vector<char> bytes(sizeof record);
        std::memcpy(bytes.data(), &record, sizeof record);
        if (std::filesystem::exists("/dev/shm/" + name)) {
            try {
                bip::message_queue queue(bip::open_only, name.c_str());
                queue.send(bytes.data(), bytes.size(), 0);
            } catch (const std::exception& error) {
                std::cerr << "queue: " << error.what() << "\n";
            }
        }
        if (const int fd = Connect(socket); fd >= 0) {
            SendRecord(fd, bytes);
            ::close(fd);
        }
    } else {
        return 2;
    }
    std::cout << "\"done\"" << std::endl;
    return 0;
}
