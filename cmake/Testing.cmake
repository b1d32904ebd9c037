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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "unit;${ARG_LABELS}"
               ENVIRONMENT "LC_ALL=C.UTF-8;TZ=UTC0;KORVEL_TESTING=1")
endfunction()
