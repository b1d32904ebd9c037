include(GoogleTest)

# Every test runs through one launcher (Tests/Support/isolated_test.sh): it gives the test a fresh
# temporary root of its own (KORVEL_ROOT, HOME inside it, the working folder), sets KORVEL_TESTING=1,
# LC_ALL and TZ, and removes the root afterwards. GoogleTest binaries get it as their
# CROSSCOMPILING_EMULATOR (used for discovery and for every discovered test), every other test
# through korvel_add_command_test. Each test is labelled after its Tests/<area> folder in lower case.
set(KORVEL_TEST_LAUNCHER "${PROJECT_SOURCE_DIR}/Tests/Support/isolated_test.sh")

# The area label of the calling Tests/<area> folder.
function(korvel_area_label out)
  get_filename_component(area "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  string(TOLOWER "${area}" area)
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

# korvel_test_labels(<out> <slow> [kind labels...]): the area label, "slow" or "unit", then the kinds.
function(korvel_test_labels out slow)
  korvel_area_label(area)
  if(slow)
    set(${out} ${area} slow ${ARGN} PARENT_SCOPE)
  else()
    set(${out} ${area} unit ${ARGN} PARENT_SCOPE)
  endif()
endfunction()

# Processor slots: scripts/run-tests.sh gives ctest a resource file with one "cpus" slot per
# processor, so that at most that many tests compute at once. The few tests added with WAITS spend
# most of a minute or two waiting on the clock with the processor idle (a real deadline, a retry every
# second, the end of a session's wait): they take no slot and run beside the others, and their
# cost starts them first, also on a machine without measured times. Without a resource file (a plain
# ctest run) ctest ignores the slots.
set(KORVEL_TEST_SLOT "cpus:1")
set(KORVEL_WAITING_TEST_COST 1000)

# The scheduling properties of a test: WAITS or a processor slot.
function(korvel_test_slot out waits)
  if(waits)
    set(${out} COST ${KORVEL_WAITING_TEST_COST} PARENT_SCOPE)
  else()
    set(${out} RESOURCE_GROUPS ${KORVEL_TEST_SLOT} PARENT_SCOPE)
  endif()
endfunction()

# korvel_add_test(<binary> SOURCES ... [LIBS ...] [DEFINITIONS ...] [LABELS ...] [SLOW] [WAITS]
#                 [PROPERTIES <name> <value> ...]): one GoogleTest binary of an area. Its tests carry
# the area label and "unit", or "slow" instead of "unit" with SLOW; LABELS adds labels of a kind
# (not of an area); WAITS: its tests mostly wait on the clock (see above); PROPERTIES are further
# single-valued test properties (FIXTURES_REQUIRED, ...).
# Binary names never contain "Korvel.Agent": the agent ends processes of that name.
function(korvel_add_test name)
  cmake_parse_arguments(ARG "SLOW;WAITS" "" "SOURCES;LABELS;LIBS;DEFINITIONS;PROPERTIES" ${ARGN})
  if(name MATCHES "Korvel\\.Agent")
    message(FATAL_ERROR "test binary ${name}: names with Korvel.Agent would be ended by the agent")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvel_settings KorvelTestSupport ${ARG_LIBS})
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${KORVEL_TEST_LAUNCHER}")
  # gtest_discover_tests flattens list values of PROPERTIES, so the labels and properties are set
  # by an include file that ctest reads after the discovered tests. A parameterised test is named by
  # its name generator alone (NO_PRETTY_VALUES: the printed parameter stays out of the ctest name).
  # The listing runs under the test launcher before the tests; a sanitizer build on a busy machine can
  # take longer than the default 5 s for it, and a listing that times out ends the whole ctest run.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES TEST_LIST ${name}_TESTS)
  korvel_test_labels(labels "${ARG_SLOW}" ${ARG_LABELS})
  korvel_test_slot(slot "${ARG_WAITS}")
  string(JOIN " " extra "" ${slot})
  foreach(value IN LISTS ARG_PROPERTIES)
    string(APPEND extra " \"${value}\"")
  endforeach()
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"${extra})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()

# korvel_add_command_test(<name> COMMAND <program> [args ...] [LABELS ...] [SLOW] [WAITS]
#                         [PROPERTIES <name> <value> ...]): a test that is not a GoogleTest binary
# (a shell test, a fixture, the lint). COMMAND needs full paths ($<TARGET_FILE:...> for targets).
function(korvel_add_command_test name)
  cmake_parse_arguments(ARG "SLOW;WAITS" "" "COMMAND;LABELS;PROPERTIES" ${ARGN})
  add_test(NAME ${name} COMMAND "${KORVEL_TEST_LAUNCHER}" ${ARG_COMMAND})
  korvel_test_labels(labels "${ARG_SLOW}" ${ARG_LABELS})
  korvel_test_slot(slot "${ARG_WAITS}")
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" ${slot} ${ARG_PROPERTIES})
  set_property(GLOBAL APPEND PROPERTY KORVEL_COMMAND_TESTS ${name})
endfunction()

# Called at the end of Tests/: every test added with a plain add_test (which would run without a
# root of its own) stops the configuration.
function(korvel_check_test_isolation folder)
  get_property(known GLOBAL PROPERTY KORVEL_COMMAND_TESTS)
  get_property(tests DIRECTORY "${folder}" PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST known)
      message(FATAL_ERROR "test ${test} in ${folder}: add it with korvel_add_command_test (or korvel_add_test), "
                          "so that it runs with a root of its own")
    endif()
  endforeach()
  get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    korvel_check_test_isolation("${child}")
  endforeach()
endfunction()
