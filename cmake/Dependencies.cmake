# Every outside library is found here once and exposed as one target.
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem system thread serialization regex)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base xml core)

add_library(korvel::boost INTERFACE IMPORTED)
target_link_libraries(korvel::boost INTERFACE Boost::headers Boost::filesystem Boost::system Boost::thread)

# Boost.Regex: patterns that run on outside text (its matcher does not recurse per character).
add_library(korvel::regex INTERFACE IMPORTED)
target_link_libraries(korvel::regex INTERFACE Boost::regex)

add_library(korvel::minizip INTERFACE IMPORTED)
target_link_libraries(korvel::minizip INTERFACE PkgConfig::MINIZIP ZLIB::ZLIB)

# SOCI 4.0 ships neither a CMake config nor a pkg-config file.
find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
find_library(SOCI_CORE_LIBRARY soci_core REQUIRED)
find_library(SOCI_SQLITE3_LIBRARY soci_sqlite3 REQUIRED)
add_library(korvel::soci INTERFACE IMPORTED)
target_include_directories(korvel::soci SYSTEM INTERFACE "${SOCI_INCLUDE_DIR}")
target_link_libraries(korvel::soci INTERFACE "${SOCI_SQLITE3_LIBRARY}" "${SOCI_CORE_LIBRARY}" SQLite::SQLite3)

# wxWidgets: the shared library needs only base (strings, streams) and xml.
function(korvel_wx_target name)
  set(wxWidgets_USE_LIBS ${ARGN})
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()
korvel_wx_target(korvel::wxbase base xml)
korvel_wx_target(korvel::wxgui core base xml)

find_package(PahoMqttCpp REQUIRED)
# Qt 6: the installer's windows, its translations (lrelease) and the window tests.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test LinguistTools)
if(KORVEL_BUILD_TESTS OR KORVEL_BUILD_BENCHMARKS)
  find_package(GTest REQUIRED)
endif()
if(KORVEL_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
