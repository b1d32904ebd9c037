#include "UnixInstaller/AgentUnixInstaller/FileLogger.h"

#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <streambuf>

namespace Korvel::UnixInstaller {

namespace {

/// An output buffer on a file descriptor it owns.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor) : _descriptor(descriptor) {}
    ~DescriptorBuffer() override {
        sync();
        ::close(_descriptor);
    }

protected:
    int_type overflow(int_type character) override {
        if (character == traits_type::eof()) return traits_type::not_eof(character);
        _pending.push_back(static_cast<char>(character));
        return character;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        _pending.append(text, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override {
        std::size_t written = 0;
        while (written < _pending.size()) {
            const ssize_t result = ::write(_descriptor, _pending.data() + written, _pending.size() - written);
            if (result <= 0) break;
            written += static_cast<std::size_t>(result);
        }
        _pending.clear();
        return 0;
    }

private:
    int _descriptor;
    std::string _pending;
};

struct LogState {
    const Korvel::Common::Platform::IFileSystemRoot* root = nullptr;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::unique_ptr<std::ostream> stream;
    bool opened = false;
};

LogState& State() {
    static LogState state;
    return state;
}

// The log lies in a folder every user can write to and root appends to it: never follow a link,
// and write only into a regular file of our own effective user.
int OpenLogFile(const Korvel::Common::Platform::IFileSystemRoot* root) {
    if (root == nullptr) return -1;
    std::filesystem::path path;
    try {
        path = root->SystemPath("/tmp") / "KorvelAgent.log";
    } catch (const std::exception&) {
        return -1;
    }
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (descriptor < 0) return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

void FileLogger::Use(const Korvel::Common::Platform::IFileSystemRoot& root) {
    LogState& state = State();
    if (state.stream) state.stream->flush();
    state.stream.reset();
    state.buffer.reset();
    state.root = &root;
    state.opened = false;
}

std::ostream& FileLogger::GetStream() {
    LogState& state = State();
    if (!state.opened) {
        state.opened = true;
        const int descriptor = OpenLogFile(state.root);
        if (descriptor >= 0) {
            ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
            state.buffer = std::make_unique<DescriptorBuffer>(descriptor);
            state.stream = std::make_unique<std::ostream>(state.buffer.get());
        }
    }
    return state.stream ? *state.stream : std::cout;
}

// A server URL may carry a password, also inside a command line or a child's output.
void FileLogger::Line(const std::string& text) { GetStream() << KorvelUtils::MaskUrlPasswords(text) << std::endl; }

}  // namespace Korvel::UnixInstaller
