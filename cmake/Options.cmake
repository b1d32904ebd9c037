# Build switches of the project. A plain configuration builds the product: no tests, no test hooks.
option(KORVEL_BUILD_TESTS "Build the unit tests, the test support library and the probe (turns the test hooks on)" OFF)
option(KORVEL_BUILD_BENCHMARKS "Build the benchmarks under bench/ (turns the test hooks on)" OFF)
option(KORVEL_BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (needs clang++)" OFF)
option(KORVEL_WERROR "Treat warnings as errors" OFF)
set(KORVEL_SANITIZE "" CACHE STRING "Sanitizers to enable, for example address,undefined")
# Debug information is a large part of the compile time of the template-heavy sources and most of the
# link time. The test command turns it off (a failing test prints its own messages); a developer's
# Debug or RelWithDebInfo build keeps it.
option(KORVEL_DEBUG_INFO "Keep the debug information the build type asks for" ON)

# The test hooks (the KORVEL_ROOT folder prefix, the KORVEL_TESTING refusals, KORVEL_CIPHER_MATERIAL)
# are not a switch of their own: they are compiled in exactly when tests or benchmarks are built,
# so a build without tests never obeys those variables.
if(DEFINED CACHE{KORVEL_TEST_HOOKS})
  message(WARNING "KORVEL_TEST_HOOKS is no longer a cache option: it follows KORVEL_BUILD_TESTS and "
                  "KORVEL_BUILD_BENCHMARKS; the cached value is dropped")
  unset(KORVEL_TEST_HOOKS CACHE)
endif()
if(KORVEL_BUILD_TESTS OR KORVEL_BUILD_BENCHMARKS)
  set(KORVEL_TEST_HOOKS ON)
else()
  set(KORVEL_TEST_HOOKS OFF)
endif()
message(STATUS "Korvel test hooks: ${KORVEL_TEST_HOOKS}")

# A build with test hooks is never installed; this rule comes first, so nothing is copied.
if(KORVEL_TEST_HOOKS)
  install(CODE "message(FATAL_ERROR \"This build has test hooks (KORVEL_BUILD_TESTS or KORVEL_BUILD_BENCHMARKS \"
                \"is ON) and must not be installed. Configure a product build in its own folder: \"
                \"cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \"
                \"-DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCHMARKS=OFF\")")
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

find_program(KORVEL_CCACHE ccache)
if(KORVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${KORVEL_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${KORVEL_CCACHE}")
endif()
