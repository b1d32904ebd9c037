#pragma once

#include "Base/Common/Util/Utf8.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

namespace Korvel::Common {

/// The one logger of a process: filters by level, formats the agent's line, appends it to
/// "Korvel.Agent.log", rotates the file by size and keeps lines in memory while it cannot open. A
/// line the opened file cannot take (a full disk) goes to standard error, and the next line that
/// reaches the file follows a marker line that counts the lines lost to it.
class Logger {
public:
    /// Message and configured levels.
    enum Level { FAT = 1, ERR = 2, WRN = 3, INF = 4, DBG = 5, VER = 6, DET = 7, SYS = 8 };

    static constexpr std::uintmax_t MAX_LOG_FILE_SIZE = 1024000;
    static constexpr unsigned MAX_LOG_FILES = 10;
    static constexpr std::size_t MAX_REMAINING_MESSAGES = 50000;
    static constexpr const char* INFO_PRODUCT_NAME = "Korvel Agent";
    static constexpr const char* LOG_FILE_NAME = "Korvel.Agent.log";
    static constexpr const char* LEVEL_FILE_NAME = "LogLevel.log";
    static constexpr const char* LOSING_MESSAGES_MARKER = "==============Losing pending messages...=================";

    Logger();
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    /// The process's instance, created on first use; never null.
    static Logger* GetInstance();
    /// Destroys the process's instance; the next GetInstance creates a new one (level 4, same file).
    /// Only while no other thread logs (test set-up); a running program retires its logger instead.
    static void DeleteInstance();
    /// Takes the process's instance out of use without destroying it: a thread still inside a write
    /// finishes on it, and the next GetInstance creates a new one (level 4, same file).
    static void Retire();
    /// Writes one last line and closes the process's log: every later write, on this instance or a
    /// new one, is dropped until ResetProcessState. Also a line of a disabled level closes the log.
    static void WriteLast(Level level, const std::string& message, const char* file, int line,
                          const char* function) noexcept;
    /// Builds one line without writing it, so that every process-wide object a line needs exists. A
    /// program calls it before it registers an exit handler that logs: objects made after that
    /// registration are destroyed before the handler runs.
    static void Prepare();
    /// Whether the process's log has been closed by WriteLast.
    static bool IsClosed() noexcept;
    /// Makes `other` the process's instance; the previous one is neither destroyed nor used.
    void Swap(Logger* other);
    /// Forgets the mode and the log file path and opens a closed log again (a new program start, or
    /// a new test root).
    static void ResetProcessState();

    /// Whether a message of `level` would be written now; never throws.
    static bool IsEnabled(Level level) noexcept;

    /// Formats `value` through stream output and writes it; never throws.
    template <typename T>
    static void Write(Level level, const T& value, const char* file, int line, const char* function) noexcept;

    /// Writes the fixed message "Windows only" at level 7; the text is not written.
    static void Trace(const std::string& text);
    /// Has no effect on this platform.
    static void Trace(const std::wstring& text);
    /// Sets the log file path directly.
    static void SetLogName(const std::filesystem::path& file);
    /// A line feed, 150 "=", the text centred, 150 "=".
    static std::string CenteredMessage(const std::string& text);

    /// Selects the user layout (true) or the service layout; throws std::logic_error on a second call.
    void SetMode(bool userMode);
    /// The logs folder of the selected layout, created when missing.
    std::filesystem::path GetLogsDir() const;
    /// Sets the log file path to the logs folder's "Korvel.Agent.log" unless one is set.
    void SetLogFileName();
    /// SetLogFileName, then ResetLogLevel.
    void SetLogNameAndLevel();
    std::filesystem::path GetCurrentLogFile() const;
    int GetLogLevel() const { return _level.load(std::memory_order_relaxed); }
    /// Applies a level text: 0 to 8 is taken, anything else is logged and ignored.
    void SetLogLevel(const std::optional<std::string>& text);
    /// The content of the level file; creates it with the current level when missing.
    std::optional<std::string> ReadLogLevelFromFile();
    /// SetLogLevel(ReadLogLevelFromFile()).
    void ResetLogLevel();
    /// Creates or truncates `file` and writes the configured level and a line feed.
    void DefaultLogLevel(const std::filesystem::path& file);
    void DefaultLogLevel(const std::string& file) { DefaultLogLevel(std::filesystem::path(file)); }
    /// Level 4 again, the service's level file rewritten, the users' level files removed.
    void ResetLogLevelFile();
    /// Removes "LogLevel.log" from every user's agent logs folder next to $HOME.
    void ResetUserLogLevel();
    /// Stores or replaces the display name of a thread.
    void RegisterThreadName(const std::thread::id& thread, const std::string& name);
    /// The thread field of the calling thread, padded to the widest field so far.
    std::string GetThreadRegistredName(const std::thread::id& thread);
    /// The information block written at program start.
    std::string GetLogInfo() const;

    /// From here on every write waits at most `wait` for the file lock and otherwise appends its
    /// line with plain system calls; set once a fatal signal is handled, never undone.
    static void UseBoundedFileLock(std::chrono::milliseconds wait);

    /// Formats and writes one line.
    virtual void WriteInternal(Level level, const std::string& message, const char* file, int line,
                               const char* function);

protected:
    std::string GetDateTime() const;
    std::string LogLevelToString(Level level) const;
    std::string GetModuleName(int line, const char* function) const;
    std::string AddDetailedInformation(int line, const char* file, std::size_t length) const;
    /// The agent's line for a message.
    std::string FormatLine(Level level, const std::string& message, const char* file, int line, const char* function);
    /// Appends the line unless the log is closed; with `closeAfter` the log is closed right after it,
    /// under the same lock, so no other line can follow it.
    void WriteToFile(Level level, const std::string& line, bool closeAfter = false);
    void WritePendingMessages(std::ostream& out);
    /// The lock that serialises writes to the log file.
    std::mutex& FileMutex() { return _fileMutex; }
    /// Shifts the numbered copies up and renames the file to ".0"; returns the failure reports.
    std::deque<std::string> SplitLogFile(const std::filesystem::path& file);

private:
    template <typename T>
    static std::string ToText(const T& value);
    void QueuePending(const std::string& line);
    bool LockFile(std::unique_lock<std::mutex>& lock);
    static void AppendRaw(const std::filesystem::path& file, const std::string& line);

    std::atomic<int> _level{INF};
    std::mutex _fileMutex;
    std::map<std::thread::id, std::string> _threadNames;
    std::size_t _widestThreadField = 4;
    std::deque<std::string> _pendingLines;
    /// Lines the opened file could not take since the last line it took (file lock).
    std::size_t _lostLines = 0;
    int _setModeCalls = 0;
};

template <typename T>
std::string Logger::ToText(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_convertible_v<const T&, std::wstring_view>) {
        return EncodeUtf8(std::wstring_view(value));
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

template <typename T>
void Logger::Write(Level level, const T& value, const char* file, int line, const char* function) noexcept {
    try {
        if (IsClosed()) return;
        Logger* logger = GetInstance();
        if (static_cast<int>(level) > logger->GetLogLevel()) return;
        logger->WriteInternal(level, ToText(value), file, line, function);
    } catch (...) {
        // Logging never fails its caller.
    }
}

}  // namespace Korvel::Common

// The message is built only when its level is enabled.
#define KLOG(level, message)                                                                                           \
    do {                                                                                                               \
        if (::Korvel::Common::Logger::IsEnabled(::Korvel::Common::Logger::level))                                      \
            ::Korvel::Common::Logger::Write(::Korvel::Common::Logger::level, (message), __FILE__, __LINE__, __func__); \
    } while (false)
#define KLOG_FAT(message) KLOG(FAT, message)
#define KLOG_ERR(message) KLOG(ERR, message)
#define KLOG_WRN(message) KLOG(WRN, message)
#define KLOG_INF(message) KLOG(INF, message)
#define KLOG_DBG(message) KLOG(DBG, message)
#define KLOG_VER(message) KLOG(VER, message)
#define KLOG_DET(message) KLOG(DET, message)
#define KLOG_SYS(message) KLOG(SYS, message)
/// Entry and exit traces of a function.
#define KLOG_ENTER() KLOG_DET(">>")
#define KLOG_EXIT() KLOG_DET("<<")
