#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/SentenceCells.h"

#include <boost/format.hpp>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace Korvel::Tabulo::V2 {

using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::SentenceValue;

namespace {

// The text as stored: apostrophes become blanks (stored baselines and the server rely on it).
std::string Stored(const std::string& text) {
    std::string stored = text;
    for (char& character : stored)
        if (character == '\'') character = ' ';
    return stored;
}

std::string Tables(const char* table, bool incremental) { return std::string(table) + (incremental ? "_TEMP" : ""); }

// The twelve columns of a file row of the inventory table `f` joined with its dictionaries.
std::string FileRowSelect(bool temp) {
    return "SELECT f.id_file_state, p.path, f.file_name, e.extension, f.size, f.last_modification, "
           "f.product_name, f.version, f.file_description, c.company, f.is_executable, f.file_version FROM " +
           Tables("FILREX2_LAST_INVENTORY", temp) + " AS f JOIN " + Tables("FILREX2_FILE_PATH", temp) +
           " AS p ON p.id = f.id_path JOIN " + Tables("FILREX2_FILE_EXTENSION", temp) +
           " AS e ON e.id = f.id_extension JOIN " + Tables("FILREX2_FILE_COMPANY", temp) +
           " AS c ON c.id = f.id_company_name";
}

std::vector<FilrexFileRow> ReadFileRows(const std::string& sentence, const char* errorLine) {
    std::vector<FilrexFileRow> files;
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(sentence);
        files.reserve(rows.size());
        for (const auto& row : rows) {
            if (row.size() != 12) throw std::runtime_error("unexpected column count");
            FilrexFileRow file;
            file.fileState = static_cast<std::int32_t>(CellInteger(row[0]));
            file.path = CellText(row[1]);
            file.fileName = CellText(row[2]);
            file.extension = CellText(row[3]);
            file.size = CellInteger(row[4]);
            file.lastModification = CellInteger(row[5]);
            file.productName = CellText(row[6]);
            file.version = CellText(row[7]);
            file.fileDescription = CellText(row[8]);
            file.company = CellText(row[9]);
            file.isExecutable = static_cast<std::int32_t>(CellInteger(row[10]));
            file.fileVersion = CellText(row[11]);
            files.push_back(std::move(file));
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format(errorLine) % error.what());
        files.clear();
    }
    return files;
}

// Inserts one dictionary map as (id, text) rows.
void InsertMap(DataBase& unit, const std::string& table, const char* column, const FilrexBuffer::IdMap& map) {
    std::vector<const FilrexBuffer::IdMap::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    unit.ExecuteForEach("INSERT OR IGNORE INTO " + table + " (id, " + column + ") VALUES ({1}, {2})", 2, entries.size(),
                        [&](std::size_t i, std::vector<SentenceValue>& values) {
                            values.emplace_back(entries[i]->second);
                            values.emplace_back(Stored(entries[i]->first));
                        });
}

}  // namespace

bool FilrexDataSource::SaveBuffer(const FilrexBuffer& buffer, bool incremental) {
    const auto started = Korvel::Common::Platform::Clock().SteadyNow();
    const std::string files = Tables("FILREX2_LAST_INVENTORY", incremental);
    const std::string companies = Tables("FILREX2_FILE_COMPANY", incremental);
    const std::string paths = Tables("FILREX2_FILE_PATH", incremental);
    const std::string extensions = Tables("FILREX2_FILE_EXTENSION", incremental);
    const char* kind = incremental ? "Incremental" : "Completo";
    // The whole replacement is one unit of work: a failure or a kill at any point leaves the
    // previous list as it was.
    std::string failureLine = "Unable to saving FILREX data: %1%";
    try {
        DataBase unit;
        unit.ExecuteSentence("DELETE FROM " + files);
        unit.ExecuteSentence("DELETE FROM " + companies);
        unit.ExecuteSentence("DELETE FROM " + paths);
        unit.ExecuteSentence("DELETE FROM " + extensions);

        failureLine = std::string("Unable insert File Extensions ") + kind + " - %1%";
        InsertMap(unit, extensions, "extension", buffer.GetBufferExtension());
        failureLine = std::string("Unable insert File Paths ") + kind + " - %1%";
        InsertMap(unit, paths, "path", buffer.GetBufferPath());
        failureLine = std::string("Unable insert File Companies ") + kind + " - %1%";
        InsertMap(unit, companies, "company", buffer.GetBufferCompany());

        failureLine = std::string("Unable insert Files ") + kind + " - %1%";
        const auto& records = buffer.GetBufferFile();
        unit.ExecuteForEach(
            "INSERT INTO " + files +
                " (id_path, id_extension, size, last_modification, file_name, absolute_path, product_name, version, "
                "is_executable, id_company_name, file_description, id_file_state, file_version) VALUES ({1}, {2}, "
                "{3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}, {13})",
            13, records.size(), [&](std::size_t i, std::vector<SentenceValue>& values) {
                const auto& record = records[i];
                values.emplace_back(record.pathId);
                values.emplace_back(record.extensionId);
                values.emplace_back(record.size);
                values.emplace_back(record.lastModification);
                values.emplace_back(Stored(record.fileName));
                values.emplace_back(Stored(record.absolutePath));
                values.emplace_back(Stored(record.productName));
                values.emplace_back(Stored(record.version));
                values.emplace_back(std::int32_t{record.executable ? 1 : 0});
                values.emplace_back(record.companyId);
                values.emplace_back(Stored(record.fileDescription));
                values.emplace_back(std::int32_t{1});
                values.emplace_back(Stored(record.fileVersion));
            });
        failureLine = "Unable to saving FILREX data: %1%";
        unit.Commit();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format(failureLine) % error.what());
        return false;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Korvel::Common::Platform::Clock().SteadyNow() - started);
    KLOG_INF(boost::format("FILREX Save Buffer finish with %1% milliseconds") % elapsed.count());
    return true;
}

// The comparisons are set operations: each "NOT IN" subquery and the join on absolute_path is
// materialised once (SQLite builds a temporary index), never re-run per row.
std::string FilrexDataSource::ListingSentence(Listing listing) {
    switch (listing) {
        case Listing::Last:
            return FileRowSelect(false);
        case Listing::New:
            return FileRowSelect(true) +
                   " WHERE f.absolute_path NOT IN (SELECT absolute_path FROM FILREX2_LAST_INVENTORY "
                   "WHERE absolute_path IS NOT NULL)";
        case Listing::Removed:
            return FileRowSelect(false) +
                   " WHERE f.absolute_path NOT IN (SELECT absolute_path FROM FILREX2_LAST_INVENTORY_TEMP "
                   "WHERE absolute_path IS NOT NULL)";
        case Listing::Modified:
            return FileRowSelect(true) +
                   " JOIN FILREX2_LAST_INVENTORY AS b ON b.absolute_path = f.absolute_path "
                   "AND b.last_modification <> f.last_modification";
    }
    throw std::invalid_argument("unknown listing");
}

std::vector<FilrexFileRow> FilrexDataSource::GetLastInventory() {
    return ReadFileRows(ListingSentence(Listing::Last), "Error GetLastInventory: %1%");
}

std::vector<FilrexFileRow> FilrexDataSource::getNewFiles() {
    return ReadFileRows(ListingSentence(Listing::New), "Error getNewFiles: %1%");
}

std::vector<FilrexFileRow> FilrexDataSource::getRemoveFiles() {
    return ReadFileRows(ListingSentence(Listing::Removed), "Error getRemoveFiles: %1%");
}

std::vector<FilrexFileRow> FilrexDataSource::getModifiedFiles() {
    return ReadFileRows(ListingSentence(Listing::Modified), "Error getModifiedFiles: %1%");
}

std::string FilrexDataSource::DateColumn(TimePointStatus column) {
    switch (column) {
        case TimePointStatus::BEGIN:
            return "date_begin";
        case TimePointStatus::MODIFIED:
            return "date_modified";
        case TimePointStatus::END:
            return "date_end";
    }
    return "unknown";
}

FilrexStatus FilrexDataSource::GetStatus() {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id_state_harverting FROM FILREX2_CURRENT_STATUS");
        if (rows.empty() || rows.front().empty()) return FilrexStatus::NONE;
        const auto value = CellInteger(rows.front().front());
        return static_cast<FilrexStatus>(value);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to Get Status FILREX: %1%") % error.what());
        return FilrexStatus::NONE;
    }
}

bool FilrexDataSource::SetStatus(FilrexStatus status, std::int64_t unixSeconds, TimePointStatus column) {
    // The column name comes from the fixed list above, never from outside; the values are bound.
    const std::string dateColumn = DateColumn(column);
    const auto state = static_cast<std::int32_t>(status);
    const auto time = static_cast<std::int32_t>(unixSeconds);
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id FROM FILREX2_CURRENT_STATUS WHERE id = 1");
        if (rows.empty()) {
            unit.ExecuteSentence("INSERT OR IGNORE INTO FILREX2_CURRENT_STATUS (id, id_state_harverting, " +
                                     dateColumn + ") VALUES (1, {1}, {2})",
                                 {state, time});
        } else {
            unit.ExecuteSentence(
                "UPDATE FILREX2_CURRENT_STATUS SET id_state_harverting = {1}, " + dateColumn + " = {2} WHERE id = 1",
                {state, time});
        }
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to Insert FILREX Status: %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::Tabulo::V2
