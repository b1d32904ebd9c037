#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <list>
#include <utility>
#include <vector>

namespace Korvel::Tabulo {

/// The records of a list or vector as one JSON array: each record's form in container order,
/// records whose form is null left out; null (never []) when no record has a form.
template <typename Container>
json::JSON RecordsToJsonChild(const Container& items) {
    json::JSON result;
    for (const auto& item : items) {
        json::JSON form = static_cast<json::JSON>(item);
        if (form.IsNull()) continue;
        result.append(std::move(form));
    }
    return result;
}

/// The JSON array of a list of records (see RecordsToJsonChild).
template <typename T>
json::JSON StringListToJsonChild(const std::list<T>& items) {
    return RecordsToJsonChild(items);
}

/// The JSON array of a vector of records (see RecordsToJsonChild).
template <typename T>
json::JSON VectorToJsonChild(const std::vector<T>& items) {
    return RecordsToJsonChild(items);
}

/// A list or vector of records built from the children of a tree node in document order, whatever
/// their keys, each by the record's tree constructor; empty for a node without children (null, []).
template <typename Container, typename Tree>
Container LoadRecords(const Tree& node) {
    Container items;
    for (const auto& child : node) items.emplace_back(child.second);
    return items;
}

}  // namespace Korvel::Tabulo
