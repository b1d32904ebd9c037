#include "Base/Common/Platform/PrefixedFileSystemRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Korvel::Common::Platform::PrefixedFileSystemRoot;

TEST(PrefixedFileSystemRoot, MapsSystemPathsBelowThePrefix) {
    PrefixedFileSystemRoot root("/tmp/r");
    EXPECT_EQ(root.SystemPath("/etc"), "/tmp/r/etc");
    EXPECT_EQ(root.SystemPath("/Applications/Kontrel Workstation.app"), "/tmp/r/Applications/Kontrel Workstation.app");
    EXPECT_THROW(root.SystemPath("etc"), std::invalid_argument);
}

TEST(PrefixedFileSystemRoot, RefusesUnprefixedPathsWhileTesting) {
    PrefixedFileSystemRoot identity("");
    ASSERT_NE(std::getenv("KORVEL_TESTING"), nullptr);
    EXPECT_THROW(identity.SystemPath("/etc"), std::logic_error);
}

TEST(PrefixedFileSystemRoot, HonoursTheRootVariable) {
    setenv("KORVEL_ROOT", "/tmp/elsewhere", 1);
    const auto root = PrefixedFileSystemRoot::FromEnvironment();
    unsetenv("KORVEL_ROOT");
    EXPECT_EQ(root->SystemPath("/tmp"), "/tmp/elsewhere/tmp");
}

}  // namespace
