# Build switches of the project.
option(KORVEL_BUILD_TESTS "Build the unit tests, the test support library and the probe" ON)
option(KORVEL_BUILD_BENCHMARKS "Build the benchmarks under bench/" OFF)
option(KORVEL_BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (needs clang++)" OFF)
option(KORVEL_TEST_HOOKS "Honour the KORVEL_ROOT folder prefix (test builds only)" ${KORVEL_BUILD_TESTS})
option(KORVEL_WERROR "Treat warnings as errors" OFF)
set(KORVEL_SANITIZE "" CACHE STRING "Sanitizers to enable, for example address,undefined")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

find_program(KORVEL_CCACHE ccache)
if(KORVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${KORVEL_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${KORVEL_CCACHE}")
endif()
