#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/IDataBaseContract.h"

namespace Korvel::Testing {

INSTANTIATE_TYPED_TEST_SUITE_P(CoreDataBase, IDataBaseContract, ::testing::Types<CoreDataBaseFactory>);

}  // namespace Korvel::Testing
