include(GoogleTest)

# korvel_add_test(<binary> SOURCES ... [LABELS ...] [LIBS ...]): one GoogleTest binary of an area.
# Binary names never contain "Korvel.Agent": the agent ends processes of that name.
function(korvel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LABELS;LIBS" ${ARGN})
  if(name MATCHES "Korvel\\.Agent")
    message(FATAL_ERROR "test binary ${name}: names with Korvel.Agent would be ended by the agent")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvel_settings KorvelTestSupport ${ARG_LIBS})
  # gtest_discover_tests flattens list values of PROPERTIES, so the labels and the environment
  # are set by an include file that ctest reads after the discovered tests.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS)
  set(labels unit ${ARG_LABELS})
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"LC_ALL=C.UTF-8;TZ=UTC0;KORVEL_TESTING=1\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()
