#pragma once

#include "Base/Common/ActionSystem/ActionSystemTypes.h"

#include <cstddef>
#include <vector>

namespace Korvel::Common {

/// The rows of an action's result; rows may differ in length; the first may hold column titles.
class ActionResponseTable {
public:
    using Row = std::vector<ActionSystemTypes::VariantProperty>;

    ActionResponseTable() = default;
    virtual ~ActionResponseTable() = default;
    ActionResponseTable(const ActionResponseTable&) = default;
    ActionResponseTable& operator=(const ActionResponseTable&) = default;

    /// Appends an empty row.
    void AddNewRow() { _rows.emplace_back(); }
    /// Same as AddNewRow.
    void AddRow() { AddNewRow(); }
    /// Appends a row of values.
    void AddRow(const Row& row) { _rows.push_back(row); }
    /// Appends a value to the last row, creating the first row when there is none.
    void AddCellToLastRow(const ActionSystemTypes::VariantProperty& value);
    /// Number of rows.
    std::size_t CountRows() const { return _rows.size(); }
    /// Number of values in a row; throws std::out_of_range for a row that does not exist.
    std::size_t CountColomsInRow(std::size_t row) const { return _rows.at(row).size(); }
    /// A row; throws std::out_of_range for a row that does not exist.
    const Row& GetRow(std::size_t row) const { return _rows.at(row); }
    /// All rows.
    const std::vector<Row>& GetRows() const { return _rows; }
    /// Whether the first row holds column titles.
    bool HasTitles() const { return _hasTitles; }
    /// Sets whether the first row holds column titles.
    void HasTitles(bool hasTitles) { _hasTitles = hasTitles; }

private:
    std::vector<Row> _rows;
    bool _hasTitles = false;
};

}  // namespace Korvel::Common
