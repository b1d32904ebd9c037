#pragma once

#include "Base/Common/Util/SessionInfo.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

/// Real user id of the process.
std::uint32_t GetUserID();
/// Id of the current process.
std::uint64_t GetPID();
/// Session id of the current process.
std::uint64_t GetSID();
/// Login name of the process's effective user (the argument is not used on this platform).
std::unique_ptr<std::string> GetUserNameFromId(unsigned long long id);
/// Executable path of a process; null (and an error line) when it cannot be read.
std::unique_ptr<std::filesystem::path> GetPath(unsigned long long pid);
/// User id of the console owner; null at the login screen or with nobody at the console.
std::unique_ptr<std::uint64_t> GetGraphicalSessionOwner();
/// SIGTERM, a 2-second pause, SIGKILL; always true.
bool KillProcess(unsigned long long pid);
/// Open user sessions; always empty on this platform.
std::map<std::string, Korvel::Common::SessionInfo> GetOpenedSessions();
/// Whether `GetOpenedSessions` can see the open sessions at all; false on this platform, where an
/// empty list says nothing about who is logged in.
bool CanListOpenedSessions();
/// Folder of the running executable; the working folder when its path cannot be read.
std::filesystem::path GetExecutableDirectory();
/// The operating system's number of the calling thread.
std::uint32_t GetThreadHandle();
/// The text itself (it is UTF-8 already).
std::string ToUtf8(std::string&& text);
/// A copy of the text; keeps a named std::string away from the wxString overload and its locale.
std::string ToUtf8(const std::string& text);
/// A byte-for-byte copy, embedded zero bytes included.
std::string AssignBufferData(const std::string& data);
/// Not available on this platform: warns and gives "".
std::string GetPathPowershell();
