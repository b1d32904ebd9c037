#include "Base/Common/Util/Logger.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/StringConverter.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <locale>
#include <memory>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Korvel::Common {

namespace {

std::atomic<Logger*> g_instance{nullptr};
// Set by WriteLast: from then on nothing is written (the last line stays last).
std::atomic<bool> g_closed{false};
std::mutex g_creationMutex;

// The instance GetInstance made. Its holder is never destroyed, so the destruction of static objects
// at exit never frees a logger that a thread still running writes through.
std::unique_ptr<Logger>& OwnedInstance() {
    static auto* owned = new std::unique_ptr<Logger>();
    return *owned;
}

// Retired instances, kept to the end of the process.
std::vector<std::unique_ptr<Logger>>& RetiredInstances() {
    static auto* retired = new std::vector<std::unique_ptr<Logger>>();
    return *retired;
}
std::mutex g_threadNamesMutex;

std::mutex g_stateMutex;
// Longest wait for the file lock once a fatal signal is handled; 0 waits without bound.
std::atomic<long long> g_boundedLockWaitMs{0};
bool g_isUserMode = false;
std::optional<std::filesystem::path> g_logFileName;

constexpr std::size_t LINE_WIDTH = 150;
// Longest line written; a longer one is cut and ends with how many bytes were left out.
constexpr std::size_t MAX_LINE_SIZE = 64 * 1024;
constexpr std::size_t THREAD_FIELD_WIDTH = 25;

const std::locale& EnvironmentLocale() {
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// The log file opened for appending; created owner-only, and a file an older version left readable
// by others is made owner-only.
int OpenLogFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && (status.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
    return fd;
}

std::string LevelDigits(int level) { return std::to_string(level) + "\n"; }

// The line before the first line written after `count` lines the file could not take.
std::string LostLinesMarker(std::size_t count) {
    return "==============" + std::to_string(count) +
           " lines could not be written to this file; they went to standard error=================";
}

}  // namespace

Logger::Logger() = default;

Logger::~Logger() = default;

Logger* Logger::GetInstance() {
    Logger* instance = g_instance.load(std::memory_order_acquire);
    if (instance != nullptr) return instance;
    std::lock_guard lock(g_creationMutex);
    instance = g_instance.load(std::memory_order_relaxed);
    if (instance == nullptr) {
        OwnedInstance() = std::make_unique<Logger>();
        instance = OwnedInstance().get();
        g_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

bool Logger::IsEnabled(Level level) noexcept {
    try {
        if (IsClosed()) return false;
        return static_cast<int>(level) <= GetInstance()->GetLogLevel();
    } catch (...) {
        return false;
    }
}

void Logger::DeleteInstance() {
    std::lock_guard lock(g_creationMutex);
    g_instance.store(nullptr, std::memory_order_release);
    OwnedInstance().reset();
}

void Logger::Retire() {
    std::lock_guard lock(g_creationMutex);
    g_instance.store(nullptr, std::memory_order_release);
    if (OwnedInstance()) RetiredInstances().push_back(std::move(OwnedInstance()));
}

void Logger::WriteLast(Level level, const std::string& message, const char* file, int line,
                       const char* function) noexcept {
    try {
        if (IsClosed()) return;
        Logger* logger = GetInstance();
        std::string text;
        if (static_cast<int>(level) <= logger->GetLogLevel())
            text = logger->FormatLine(level, message, file, line, function);
        logger->WriteToFile(level, text, true);
    } catch (...) {
        g_closed.store(true);
    }
}

void Logger::Prepare() {
    Logger* logger = GetInstance();
    (void)logger->FormatLine(INF, "prepare", __FILE__, __LINE__, __func__);
    (void)logger->GetCurrentLogFile();
}

bool Logger::IsClosed() noexcept { return g_closed.load(std::memory_order_acquire); }

void Logger::Swap(Logger* other) {
    std::lock_guard lock(g_creationMutex);
    g_instance.store(other, std::memory_order_release);
}

void Logger::ResetProcessState() {
    std::lock_guard lock(g_stateMutex);
    g_isUserMode = false;
    g_logFileName.reset();
    g_closed.store(false);
}

void Logger::Trace(const std::string&) { Write(DET, "Windows only", __FILE__, __LINE__, "Trace"); }

void Logger::Trace(const std::wstring&) {}

void Logger::SetLogName(const std::filesystem::path& file) {
    std::lock_guard lock(g_stateMutex);
    g_logFileName = file;
}

std::string Logger::CenteredMessage(const std::string& text) {
    const std::size_t padding = text.size() > LINE_WIDTH ? 0 : (LINE_WIDTH - text.size()) / 2;
    const std::string rule(LINE_WIDTH, '=');
    return "\n" + rule + "\n" + std::string(padding, ' ') + text + std::string(padding, ' ') + "\n" + rule;
}

void Logger::SetMode(bool userMode) {
    {
        std::lock_guard lock(g_stateMutex);
        g_isUserMode = userMode;
    }
    if (++_setModeCalls > 1) throw std::logic_error("Already set Logger mode");
}

std::filesystem::path Logger::GetLogsDir() const {
    bool userMode = false;
    {
        std::lock_guard lock(g_stateMutex);
        userMode = g_isUserMode;
    }
    const Paths logs(Paths::Logs, false);
    return userMode ? logs.UserDir() : logs.AppData();
}

void Logger::SetLogFileName() {
    {
        std::lock_guard lock(g_stateMutex);
        if (g_logFileName) return;
    }
    const auto file = GetLogsDir() / LOG_FILE_NAME;
    std::lock_guard lock(g_stateMutex);
    if (!g_logFileName) g_logFileName = file;
}

void Logger::SetLogNameAndLevel() {
    SetLogFileName();
    ResetLogLevel();
}

std::filesystem::path Logger::GetCurrentLogFile() const {
    std::lock_guard lock(g_stateMutex);
    return g_logFileName.value_or(std::filesystem::path{});
}

void Logger::SetLogLevel(const std::optional<std::string>& text) {
    if (!text) return;
    const auto level = Conversions::StringConverter::ParseInteger<int>(*text);
    if (level) {
        if (*level >= 0 && *level <= 8) {
            _level.store(*level);
        } else {
            Write(ERR, boost::format("Log level value out of range: %1%") % *level, __FILE__, __LINE__, __func__);
        }
        return;
    }
    Write(ERR,
          boost::format("Invalid log level value: %1%. Error: %2%. Using default level: (%3%)") % TrimBlanks(*text) %
              Conversions::IntegerConversionErrorSerializer::Serialize(level.error()) % GetLogLevel(),
          __FILE__, __LINE__, __func__);
}

std::optional<std::string> Logger::ReadLogLevelFromFile() {
    const auto file = GetLogsDir() / LEVEL_FILE_NAME;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        DefaultLogLevel(file);
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

void Logger::ResetLogLevel() { SetLogLevel(ReadLogLevelFromFile()); }

void Logger::DefaultLogLevel(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << LevelDigits(GetLogLevel());
}

void Logger::ResetLogLevelFile() {
    _level.store(INF);
    const auto file = Paths(Paths::Logs, false).AppData() / LEVEL_FILE_NAME;
    std::error_code error;
    std::filesystem::remove(file, error);
    DefaultLogLevel(file);
    ResetUserLogLevel();
}

void Logger::ResetUserLogLevel() {
    const auto home = Platform::HomeFolder();
    if (home.empty()) return;
    const auto users = home.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(users, error)) return;
    for (const auto& entry : std::filesystem::directory_iterator(users, error)) {
        const auto file = entry.path() / "Korvel" / "Korvel AGENT 9" / "logs" / LEVEL_FILE_NAME;
        std::error_code ignored;
        if (std::filesystem::exists(file, ignored)) std::filesystem::remove(file, ignored);
    }
}

void Logger::RegisterThreadName(const std::thread::id& thread, const std::string& name) {
    std::lock_guard lock(g_threadNamesMutex);
    _threadNames[thread] = name;
}

std::string Logger::GetThreadRegistredName(const std::thread::id& thread) {
    std::lock_guard lock(g_threadNamesMutex);
    std::string field;
    if (const auto found = _threadNames.find(thread); found != _threadNames.end()) {
        field = "TH:" + found->second;
    } else {
        char number[32];
        std::snprintf(number, sizeof number, "%4Xh", Platform::HostFacts().CurrentThreadNumber());
        field = std::string("TH:") + number;
    }
    if (field.size() > _widestThreadField) {
        _widestThreadField = field.size();
    } else {
        field.append(_widestThreadField - field.size(), ' ');
    }
    return field;
}

std::string Logger::GetLogInfo() const {
    const std::string rule(40, '=');
    std::ostringstream info;
    info << "\r\n"
         << "\r\n"
         << rule << "\r\n INFO_PRODUCT \t\t " << INFO_PRODUCT_NAME << ' ' << GetAgentVersion()
         << "\r\n MAX_LOG_FILE_SIZE \t\t " << MAX_LOG_FILE_SIZE / 1024 << " [Kbytes]"
         << "\r\n MAX_LOG_FILES \t\t\t " << MAX_LOG_FILES << "\r\n"
         << rule << "\r\n CONFIGURATION DUMP ";
    // The file as text, its proxy passwords masked; once the agent has encrypted it in place there is
    // no text to show (its bytes would only break the log).
    std::ifstream config(Paths::LogFile(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(config), std::istreambuf_iterator<char>()};
    const bool text = std::none_of(content.begin(), content.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n';
    });
    if (text) {
        std::istringstream lines(LogSanitizer::MaskProxyPassword(content));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            info << line << ' ';
        }
    }
    info << "\r\n" << rule;
    return info.str();
}

void Logger::WriteInternal(Level level, const std::string& message, const char* file, int line, const char* function) {
    if (static_cast<int>(level) > GetLogLevel()) return;
    WriteToFile(level, FormatLine(level, message, file, line, function));
}

std::string Logger::FormatLine(Level level, const std::string& message, const char* file, int line,
                               const char* function) {
    std::string text = "[" + GetDateTime() + "] " + LogLevelToString(level);
    std::string thread = GetThreadRegistredName(std::this_thread::get_id());
    if (thread.size() < THREAD_FIELD_WIDTH) thread.append(THREAD_FIELD_WIDTH - thread.size(), ' ');
    text += thread;
    text += ' ';
    text += GetModuleName(line, function);
    text += ' ';
    // Secrets are masked before the cut, over a window a little wider than what is kept, so that a
    // secret across the cut is masked whole.
    constexpr std::size_t window = MAX_LINE_SIZE + 1024;
    const bool longMessage = message.size() > window;
    text += LogSanitizer::Sanitize(longMessage ? message.substr(0, window) : message);
    const std::size_t unseen = longMessage ? message.size() - window : 0;
    const std::string detail = AddDetailedInformation(line, file, text.size());
    if (text.size() + unseen + detail.size() > MAX_LINE_SIZE) {
        constexpr std::size_t noteRoom = 64;
        std::size_t keep = MAX_LINE_SIZE - std::min(MAX_LINE_SIZE / 2, noteRoom + detail.size());
        // Not inside a UTF-8 sequence.
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
        const std::size_t leftOut = text.size() - keep + unseen;
        text.resize(keep);
        text += " ... [line cut: " + std::to_string(leftOut) + " bytes left out]";
        return text + AddDetailedInformation(line, file, text.size());
    }
    return text + detail;
}

std::string Logger::GetDateTime() const {
    const auto now = std::chrono::system_clock::to_time_t(Platform::Clock().Now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %I:%M:%S ", &utc);
    std::ostringstream mark;
    mark.imbue(EnvironmentLocale());
    mark << std::put_time(&utc, "%p");
    return stamp + mark.str();
}

std::string Logger::LogLevelToString(Level level) const {
    switch (level) {
        case FAT:
            return "FAT  ";
        case ERR:
            return "ERR  ";
        case WRN:
            return "WRN  ";
        case INF:
            return "INF  ";
        case DBG:
            return "DBG  ";
        case VER:
            return "VER  ";
        case DET:
            return "DET  ";
        case SYS:
            return "SYS  ";
    }
    return "     ";
}

std::string Logger::GetModuleName(int line, const char* function) const {
    std::string name = function != nullptr ? function : "";
    constexpr std::string_view topNamespace = "Korvel::";
    for (auto found = name.find(topNamespace); found != std::string::npos; found = name.find(topNamespace, found))
        name.erase(found, topNamespace.size());
    constexpr std::string_view lambda = "<lambda";
    if (const auto found = name.find(lambda); found != std::string::npos) name.erase(found + lambda.size());
    return name + "@" + std::to_string(line);
}

std::string Logger::AddDetailedInformation(int line, const char* file, std::size_t length) const {
    const int configured = GetLogLevel();
    std::string detail;
    if (configured >= DET) detail = std::string(" in ") + (file != nullptr ? file : "") + "@" + std::to_string(line);
    if (configured >= DBG && length < LINE_WIDTH) detail.append(LINE_WIDTH - length, ' ');
    return detail;
}

void Logger::QueuePending(const std::string& line) {
    if (_pendingLines.size() < MAX_REMAINING_MESSAGES) {
        _pendingLines.push_back(line);
        if (_pendingLines.size() == MAX_REMAINING_MESSAGES) _pendingLines.push_back(LOSING_MESSAGES_MARKER);
    }
}

void Logger::WritePendingMessages(std::ostream& out) {
    for (const auto& pending : _pendingLines) out << pending << '\n';
    _pendingLines.clear();
}

void Logger::UseBoundedFileLock(std::chrono::milliseconds wait) {
    g_boundedLockWaitMs.store(wait.count() > 0 ? wait.count() : 1, std::memory_order_relaxed);
}

bool Logger::LockFile(std::unique_lock<std::mutex>& lock) {
    const long long waitMs = g_boundedLockWaitMs.load(std::memory_order_relaxed);
    if (waitMs == 0) {
        lock.lock();
        return true;
    }
    // Only clock_gettime and sched_yield here: this runs inside a signal handler.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);  // lint: signal-safe
    for (;;) {
        if (lock.try_lock()) return true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);  // lint: signal-safe
        const long long elapsedMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        if (elapsedMs >= waitMs) return false;
        sched_yield();
    }
}

void Logger::AppendRaw(const std::filesystem::path& file, const std::string& line) {
    if (file.empty()) return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    WriteWhole(fd, text.data(), text.size());
    ::close(fd);
}

void Logger::WriteToFile(Level, const std::string& line, bool closeAfter) {
    if (line.empty() && !closeAfter) return;
    const auto file = GetCurrentLogFile();
    std::deque<std::string> failures;
    {
        std::unique_lock lock(_fileMutex, std::defer_lock);
        if (!LockFile(lock)) {
            if (!IsClosed() && !line.empty()) AppendRaw(file, line);
            if (closeAfter) g_closed.store(true, std::memory_order_release);
            return;
        }
        if (IsClosed()) return;
        // Closing under the lock: a writer that waits for it finds the log closed.
        struct CloseOnLeave {
            bool close;
            ~CloseOnLeave() {
                if (close) g_closed.store(true, std::memory_order_release);
            }
        } closeOnLeave{closeAfter};
        if (line.empty()) return;
        const int fd = file.empty() ? -1 : OpenLogFile(file);
        if (fd < 0) {
            QueuePending(line);
            return;
        }
        std::ostringstream out;
        const std::size_t count = _pendingLines.size() + 1;
        WritePendingMessages(out);
        out << line << '\n';
        const std::string lines = std::move(out).str();
        const std::string text = _lostLines > 0 ? LostLinesMarker(_lostLines) + "\n" + lines : lines;
        struct stat before {};
        const bool sized = ::fstat(fd, &before) == 0;
        if (!WriteWhole(fd, text.data(), text.size())) {
            // No piece of a line stays in the file; the lines go where someone may still see them.
            if (sized) (void)::ftruncate(fd, before.st_size);
            ::close(fd);
            (void)WriteWhole(STDERR_FILENO, lines.data(), lines.size());
            _lostLines += count;
            return;
        }
        _lostLines = 0;
        ::close(fd);
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (!error && size > MAX_LOG_FILE_SIZE) failures = SplitLogFile(file);
    }
    for (const auto& failure : failures) Write(ERR, failure, __FILE__, __LINE__, __func__);
}

std::deque<std::string> Logger::SplitLogFile(const std::filesystem::path& file) {
    std::deque<std::string> failures;
    const std::string name = file.filename().string();
    unsigned highest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string entryName = entry.path().filename().string();
        if (entryName.find(name) == std::string::npos) continue;
        std::string rest = entryName.substr(name.size());
        if (rest.find('.') != std::string::npos) rest.erase(0, 1);
        if (const auto number = Conversions::StringConverter::ParseInteger<unsigned>(rest))
            highest = std::max(highest, *number);
    }
    const unsigned count = std::min(highest + 1, MAX_LOG_FILES);
    const auto rename = [&failures](const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code failure;
        std::filesystem::rename(from, to, failure);
        if (failure)
            failures.push_back((boost::format("Unable to rename %1% to %2% - error %3%") % from.string() % to.string() %
                                failure.message())
                                   .str());
    };
    const std::string base = file.string();
    for (unsigned number = count; number >= 1; --number) {
        const std::filesystem::path older = base + "." + std::to_string(number - 1);
        std::error_code ignored;
        if (std::filesystem::exists(older, ignored)) rename(older, base + "." + std::to_string(number));
    }
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored)) rename(file, base + ".0");
    return failures;
}

}  // namespace Korvel::Common
