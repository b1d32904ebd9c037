# korvel_add_module(<Name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY <folder>] [DEFINITIONS ...]):
# a plug-in named Korvel.Agent.<Name>.Library.so in the programs' folder, or in OUTPUT_DIRECTORY
# (test fixtures, which the real program must never find beside it).
function(korvel_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  set(target Korvel.Agent.${name}.Library)
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_libraries(${target} PRIVATE korvel_settings Korvel.Agent.Common ${ARG_LIBS})
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
  endif()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  endif()
endfunction()
