#pragma once

#include "CORE/DataAccess/DataBase.h"
#include "Tests/Support/DataBaseTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace Korvel::Testing {

/// The service database on the agent file of a test root, with the unit-of-work layer open.
struct CoreDataBaseFactory {
    explicit CoreDataBaseFactory(TestRoot& root)
        : v2((LogAtLevel(7), root)), core(std::make_shared<Korvel::CORE::DataBase>(v2.path.string())), database(core) {
        EXPECT_TRUE(core->Open());
    }

    OpenDataBaseV2 v2;
    std::shared_ptr<Korvel::CORE::DataBase> core;
    std::shared_ptr<Korvel::Common::IDataBase> database;
};

}  // namespace Korvel::Testing
