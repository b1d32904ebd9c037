# korvel_add_module(<Name> SOURCES ...): a plug-in named Korvel.Agent.<Name>.Library.so in the programs' folder.
function(korvel_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target Korvel.Agent.${name}.Library)
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_libraries(${target} PRIVATE korvel_settings Korvel.Agent.Common ${ARG_LIBS})
endfunction()
