#pragma once

#include "Modules/TABULO/FILREX/Data/FilrexFileInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel::Tabulo::V2 {

/// The result of one scan: the files in the order found, and the id maps of extensions, folders
/// and companies they refer to. A value; copies copy everything.
class FilrexBuffer {
public:
    using IdMap = std::unordered_map<std::string, std::uint32_t>;

    /// Room for `reserve` files and folders; the empty company has id 0.
    explicit FilrexBuffer(std::size_t reserve = 0);

    /// Appends a copy of the record.
    void Insert(const FilrexFileInfo& record) {
        MakeRoom();
        _files.push_back(record);
    }
    /// Appends the record.
    void Insert(FilrexFileInfo&& record) {
        MakeRoom();
        _files.push_back(std::move(record));
    }

    const std::vector<FilrexFileInfo>& GetBufferFile() const { return _files; }
    const IdMap& GetBufferExtension() const { return _extensions; }
    const IdMap& GetBufferPath() const { return _paths; }
    const IdMap& GetBufferCompany() const { return _companies; }

    /// Gives the text the next extension id, also when it had one (the later id wins).
    std::uint32_t AddExtension(const std::string& extension);
    /// The id of an added extension; throws std::out_of_range for a text never added.
    std::uint32_t GetIdExtension(const std::string& extension) const;
    /// The folder's id, taking the next one for a new folder.
    std::uint32_t AddParentPath(const std::string& path);
    /// The company's id, taking the next one for a new company.
    std::uint32_t AddCompanyName(const std::string& company);

    /// Room the file list takes once it outgrows the reserve given at construction.
    static constexpr std::size_t GROWTH_ROOM = std::size_t{1} << 18;

private:
    // Past the first reserve the list grows in one large step rather than by doublings: the room
    // is address space only until records fill it, while every doubling would move all records
    // into freshly touched memory (a harvest of 100,000 files spent more time faulting in those
    // copies than reading the file system).
    void MakeRoom() {
        if (_files.size() == _files.capacity()) _files.reserve(std::max(_files.capacity() * 2, GROWTH_ROOM));
    }

    static std::uint32_t AddOnce(IdMap& map, std::uint32_t& next, const std::string& text);

    std::vector<FilrexFileInfo> _files;
    IdMap _extensions;
    IdMap _paths;
    IdMap _companies;
    std::uint32_t _nextExtension = 1;
    std::uint32_t _nextPath = 1;
    std::uint32_t _nextCompany = 1;
};

}  // namespace Korvel::Tabulo::V2
