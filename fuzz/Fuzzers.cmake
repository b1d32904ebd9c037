# The libFuzzer targets are a project of their own built with clang++ (fuzz/CMakeLists.txt): it
# compiles each parser with coverage, ASan and UBSan and links the shared library built here for
# everything else. Enabled by -DKORVEL_BUILD_FUZZERS=ON; the programs land in <build>/fuzz/.
find_program(KORVEL_CLANGXX clang++ REQUIRED)
find_program(KORVEL_CLANG clang REQUIRED)
include(ExternalProject)
ExternalProject_Add(korvel_fuzzers
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/fuzz"
  BINARY_DIR "${CMAKE_BINARY_DIR}/fuzz"
  CMAKE_ARGS -G Ninja
             -DCMAKE_C_COMPILER=${KORVEL_CLANG}
             -DCMAKE_CXX_COMPILER=${KORVEL_CLANGXX}
             -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DKORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}
             -DKORVEL_COMMON_LIBRARY=$<TARGET_FILE:Korvel.Agent.Common>
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS Korvel.Agent.Common)
