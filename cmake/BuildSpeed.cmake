# Build time: unity builds for the libraries and the test binaries, precompiled headers for the tests.
# The clean-build figures come from scripts/build-time.sh <build folder>.
#
# Rules for sources:
# - A source compiled with other language options than its target (C++17 for Boost MSM, for example)
#   sets SKIP_PRECOMPILE_HEADERS ON: a precompiled header is only valid for the options it was made with.
#   Such a source (per-source options or definitions) also stays out of the unity batches.
# - In a unity build the sources of a batch share one translation unit: names in anonymous namespaces
#   and file-scope statics must differ between the files of one target (a file that cannot be made so
#   sets SKIP_UNITY_BUILD_INCLUSION ON).
option(KORVEL_PRECOMPILED_HEADERS "Precompiled headers for the test binaries" ON)
# Measured on the shared library alone (clean, -j6, no ccache): 1,097 s of compile time without a
# precompiled header, 1,871 s with it -- most of its sources are small and loading the header costs
# more than it saves. Off by default; the unity build below is what pays for these sources.
option(KORVEL_LIBRARY_PRECOMPILED_HEADERS "Precompiled headers for the shared library and KorvelCore" OFF)
option(KORVEL_UNITY_BUILD "Unity builds of the test binaries" ON)
set(KORVEL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per translation unit in a unity build of a test binary")
# The library sources are many and small: their headers (Boost, wx, the standard library) cost more
# than their own code, so larger batches pay. A developer who edits one source all day may want it OFF.
option(KORVEL_LIBRARY_UNITY_BUILD "Unity builds of the shared library and KorvelCore" ON)
set(KORVEL_LIBRARY_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit in a unity build of a library")

# The linker: lld links the test binaries of the test configuration about five times faster than GNU
# ld (0.9 s against 4.6 s for one of the larger ones, on one core); with some 120 programs and
# libraries that is about a sixth of a clean build on two cores.
option(KORVEL_USE_LLD "Link with lld (ld.lld) when it is installed" ON)
find_program(KORVEL_LLD ld.lld)
if(KORVEL_USE_LLD AND KORVEL_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-fuse-ld=lld)
endif()

# ccache caches users of a precompiled header only with these sloppiness settings (the header's
# own compile included); they are passed through the launcher so that every cache directory works.
if(KORVEL_CCACHE AND CMAKE_CXX_COMPILER_LAUNCHER STREQUAL KORVEL_CCACHE)
  set(_korvel_ccache_launcher env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "${KORVEL_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${_korvel_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_korvel_ccache_launcher})
endif()

# Standard, Boost and wx headers that most sources of the shared library include (directly or through
# the logger, the property-tree records and the string converters). <utility> comes first: Boost 1.74
# Asio uses std::exchange without including it.
set(KORVEL_COMMON_PCH_HEADERS
  <utility> <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstring> <deque> <filesystem>
  <fstream> <functional> <iomanip> <iostream> <limits> <map> <memory> <mutex> <optional> <set> <sstream>
  <stdexcept> <string> <string_view> <system_error> <thread> <tuple> <type_traits> <unordered_map>
  <variant> <vector>
  <boost/optional.hpp> <boost/format.hpp> <boost/property_tree/ptree.hpp> <wx/string.h>)

# What test sources include on top: GoogleTest and GoogleMock, the JSON readers and writers.
set(KORVEL_TEST_PCH_HEADERS ${KORVEL_COMMON_PCH_HEADERS}
  <gtest/gtest.h> <gmock/gmock.h> <boost/property_tree/json_parser.hpp> <nlohmann/json.hpp>)

# The I/O tests also share Asio, Beast and TLS.
set(KORVEL_IO_TEST_PCH_HEADERS ${KORVEL_TEST_PCH_HEADERS}
  <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp> <boost/asio/connect.hpp> <boost/asio/ssl.hpp>
  <boost/beast/core.hpp> <boost/beast/http.hpp> <boost/beast/ssl.hpp>)

# korvel_speed_up_library(<target>): a unity build of a library target and, when switched on, the
# shared library's header set. Each library makes its own header: the shared library's carries its
# export definition, which the others lack.
function(korvel_speed_up_library target)
  if(KORVEL_LIBRARY_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${KORVEL_COMMON_PCH_HEADERS})
  endif()
  if(KORVEL_LIBRARY_UNITY_BUILD)
    _korvel_unity_batches(${target} ${KORVEL_LIBRARY_UNITY_BATCH_SIZE})
    # The list is written once the folder is read whole: a source may be kept out of the batches
    # after this call.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _korvel_write_unity_sources [[${target}]])")
  endif()
endfunction()

# <build>/unity-sources/<target>.txt: the sources of a unity-built library that share its batches, one
# absolute path a line, for scripts/check-unity.sh.
function(_korvel_write_unity_sources target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(batched "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" OUTPUT_VARIABLE path)
    get_source_file_property(skipped "${path}" SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skipped)
      list(APPEND batched "${path}")
    endif()
  endforeach()
  list(SORT batched)
  list(JOIN batched "\n" text)
  file(WRITE "${CMAKE_BINARY_DIR}/unity-sources/${target}.txt" "${text}\n")
endfunction()

# A precompiled header is valid only for the compile options it was made with, so every test binary
# reuses one made by a small object library with a test binary's options (-fPIE, GoogleTest's
# definitions, the test-support definitions).
function(_korvel_test_pch_host name libraries)
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
  if(NOT EXISTS "${source}")
    file(WRITE "${source}" "// Host of the precompiled header the test binaries share.\n")
  endif()
  add_library(${name} OBJECT "${source}")
  # Executables compile with -fPIE, not the -fPIC of the project's libraries.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE)
  target_link_libraries(${name} PRIVATE ${libraries})
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

# A unity build of <target>. GCC takes the sources a batch includes for headers, and so warns about
# test fixtures in anonymous namespaces (-Wsubobject-linkage), which holds only for real headers.
function(_korvel_unity_batches target size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

function(_korvel_unity target)
  if(KORVEL_UNITY_BUILD)
    _korvel_unity_batches(${target} ${KORVEL_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The build-system targets defined in `dir` and the folders below it.
function(_korvel_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _korvel_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# korvel_speed_up_tests(<folder> [OWN_UNIT <source>...]): every GoogleTest binary under <folder> (the
# executables that link the test-support library) reuses the shared test header and is built as a
# unity build; the OWN_UNIT sources (relative to <folder>) stay out of the unity batches.
function(korvel_speed_up_tests dir)
  cmake_parse_arguments(ARG "" "" "OWN_UNIT" ${ARGN})
  foreach(source IN LISTS ARG_OWN_UNIT)
    get_filename_component(folder "${dir}/${source}" DIRECTORY)
    set_source_files_properties("${dir}/${source}" DIRECTORY "${folder}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  _korvel_targets_below("${dir}" targets)
  set(tests "")
  set(others "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND "KorvelTestSupport" IN_LIST libraries)
      list(APPEND tests ${target})
    elseif(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" AND "Korvel.Agent.Common" IN_LIST libraries)
      list(APPEND others ${target})
    endif()
  endforeach()
  # The test-support library and the probe: a header of their own each (a library compiles with -fPIC,
  # the probe without GoogleTest), unity builds.
  foreach(target IN LISTS others)
    if(KORVEL_PRECOMPILED_HEADERS)
      if(target STREQUAL "KorvelTestSupport")
        target_precompile_headers(${target} PRIVATE ${KORVEL_TEST_PCH_HEADERS})
      else()
        target_precompile_headers(${target} PRIVATE ${KORVEL_COMMON_PCH_HEADERS})
      endif()
    endif()
    _korvel_unity(${target})
  endforeach()
  if(NOT tests)
    return()
  endif()

  if(KORVEL_PRECOMPILED_HEADERS)
    _korvel_test_pch_host(korvel_test_pch "korvel_settings;KorvelTestSupport" ${KORVEL_TEST_PCH_HEADERS})
    _korvel_test_pch_host(korvel_io_test_pch "korvel_settings;KorvelTestSupport" ${KORVEL_IO_TEST_PCH_HEADERS})
  endif()
  foreach(target IN LISTS tests)
    # A binary compiled with other options than the shared header (KORVEL_OWN_TEST_HEADER, for
    # example Qt's -fPIC) makes its own.
    get_target_property(own_header ${target} KORVEL_OWN_TEST_HEADER)
    if(KORVEL_PRECOMPILED_HEADERS AND own_header)
      target_precompile_headers(${target} PRIVATE ${KORVEL_TEST_PCH_HEADERS})
    elseif(KORVEL_PRECOMPILED_HEADERS)
      get_target_property(sources ${target} SOURCES)
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if("Boost::serialization" IN_LIST libraries)
        # Boost::serialization adds a definition the shared header was made without: a header of its own.
        target_precompile_headers(${target} PRIVATE ${KORVEL_TEST_PCH_HEADERS})
      elseif(sources MATCHES "(Http|Pacing)[A-Za-z]*Test\\.cpp")
        target_precompile_headers(${target} REUSE_FROM korvel_io_test_pch)
      else()
        target_precompile_headers(${target} REUSE_FROM korvel_test_pch)
      endif()
    endif()
    _korvel_unity(${target})
  endforeach()
endfunction()
