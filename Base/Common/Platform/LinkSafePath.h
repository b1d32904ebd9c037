#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common::Platform {

/// How the walk of a path that follows only root's symbolic links ended.
enum class LinkSafeReach {
    Reached,      ///< the last component, in the folder the walk ended in
    Missing,      ///< nothing at the path as named (the system would say the same)
    Unreachable,  ///< the path is there, but what it leads to cannot be reached
    AccountLink,  ///< a link of an account other than root stands on the way
};

/// An absolute path walked from the system's root one component at a time, each component opened
/// in the folder before it without following it, a symbolic link followed only when root owns it;
/// holds the folder reached (and the last component when it was followed) open. Move-only.
class LinkSafePath {
public:
    /// Walks `path`; with `followLast` the last component is opened and, when it is root's link,
    /// followed; without it the last component is only named in its folder (for a removal).
    static LinkSafePath Walk(const std::filesystem::path& path, bool followLast);

    LinkSafePath(LinkSafePath&& other) noexcept;
    LinkSafePath& operator=(LinkSafePath&& other) noexcept;
    LinkSafePath(const LinkSafePath&) = delete;
    LinkSafePath& operator=(const LinkSafePath&) = delete;
    ~LinkSafePath();

    /// How the walk ended.
    LinkSafeReach Reach() const { return _reach; }
    /// The user id owning the link that was not followed (AccountLink only).
    std::uint32_t RefusedLinkOwner() const { return _linkOwner; }
    /// Whether the walk reached, with its last component followed, a folder.
    bool IsFolder() const;
    /// Removes the last component in the folder reached: a file or link itself (never its target),
    /// or an empty folder; with `folderOnly` only an empty folder. False when nothing was removed.
    bool RemoveLast(bool folderOnly) const;

private:
    friend class LinkSafeFolder;
    struct Walker;
    LinkSafePath() = default;

    LinkSafeReach _reach = LinkSafeReach::Unreachable;
    int _folder = -1;              // the folder holding the last component (Reached)
    std::string _name;             // the last component's name in that folder (Reached)
    int _target = -1;              // the last component itself, when the walk followed it (Reached)
    std::uint32_t _linkOwner = 0;  // (AccountLink)
};

/// What an entry of a folder listed by LinkSafeFolder is, root's links followed.
enum class LinkSafeEntryKind {
    Folder,
    File,     ///< a regular file
    Other,    ///< a device, socket, pipe
    Unknown,  ///< a link that is not followed or leads nowhere
};

/// One entry of a folder listed by LinkSafeFolder.
struct LinkSafeEntry {
    std::string name;
    LinkSafeEntryKind kind = LinkSafeEntryKind::Unknown;
    std::uint64_t size = 0;     ///< bytes, of what the entry leads to (not Unknown)
    std::int64_t modified = 0;  ///< seconds since 1970 UTC, of what the entry leads to (not Unknown)
};

/// The entries of a folder reached by a LinkSafePath walk, read through the folder's descriptor.
class LinkSafeFolder {
public:
    LinkSafeFolder();
    LinkSafeFolder(const LinkSafeFolder&) = delete;
    LinkSafeFolder& operator=(const LinkSafeFolder&) = delete;
    ~LinkSafeFolder();

    /// Opens the folder `walked` reached with its last component followed; false when the walk
    /// reached nothing or what it reached cannot be read as a folder.
    bool Open(const LinkSafePath& walked);
    /// The next entry ("." and ".." left out), each link of root's followed; none at the end.
    std::optional<LinkSafeEntry> Next();

private:
    struct Listing;
    std::unique_ptr<Listing> _listing;
};

}  // namespace Korvel::Common::Platform
