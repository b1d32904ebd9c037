#include "Modules/TABULO/FILREX/Data/FilrexBuffer.h"

#include <stdexcept>

namespace Korvel::Tabulo::V2 {

FilrexBuffer::FilrexBuffer(std::size_t reserve) {
    _files.reserve(reserve);
    _paths.reserve(reserve);
    _companies.emplace(std::string(), 0);
}

std::uint32_t FilrexBuffer::AddExtension(const std::string& extension) {
    const std::uint32_t id = _nextExtension++;
    _extensions[extension] = id;
    return id;
}

std::uint32_t FilrexBuffer::GetIdExtension(const std::string& extension) const {
    const auto found = _extensions.find(extension);
    if (found == _extensions.end()) throw std::out_of_range("extension without id: " + extension);
    return found->second;
}

std::uint32_t FilrexBuffer::AddOnce(IdMap& map, std::uint32_t& next, const std::string& text) {
    const auto [entry, inserted] = map.try_emplace(text, next);
    if (inserted) ++next;
    return entry->second;
}

std::uint32_t FilrexBuffer::AddParentPath(const std::string& path) { return AddOnce(_paths, _nextPath, path); }

std::uint32_t FilrexBuffer::AddCompanyName(const std::string& company) {
    return AddOnce(_companies, _nextCompany, company);
}

}  // namespace Korvel::Tabulo::V2
