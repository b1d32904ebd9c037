#include "Base/Common/Platform/Host/HostMountTable.h"

#include <sys/statvfs.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace Korvel::Common::Platform::Host {

namespace {

// The mount table writes blank, tab, line feed and backslash in a field as a backslash and three
// octal digits.
std::string Unescaped(const std::string& field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            text.push_back(
                static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

}  // namespace

std::vector<MountedFileSystem> MountsFromTable(const std::string& mountsText) {
    std::vector<MountedFileSystem> mounts;
    std::istringstream lines(mountsText);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string from, point, type;
        if (!(fields >> from >> point >> type)) continue;
        mounts.push_back({Unescaped(point), Unescaped(type), Unescaped(from), 0, 0, 0});
    }
    return mounts;
}

std::vector<MountedFileSystem> HostMountTable::Mounts() const {
    std::ifstream in("/proc/self/mounts");
    auto mounts = MountsFromTable(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    for (auto& mount : mounts) {
        struct statvfs info {};
        if (statvfs(mount.mountPoint.c_str(), &info) != 0) continue;
        mount.blockSize = info.f_frsize;
        mount.totalBlocks = info.f_blocks;
        mount.freeBlocks = info.f_bfree;
    }
    return mounts;
}

}  // namespace Korvel::Common::Platform::Host
