# One interface target carries the language standard, warnings and sanitizer switches.
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_library(korvel_settings INTERFACE)
target_compile_options(korvel_settings INTERFACE -Wall -Wextra $<$<BOOL:${KORVEL_WERROR}>:-Werror>)
# g++ 12's optimiser reports out-of-bounds and overlapping copies inside std::string that the code
# does not make (a literal pushed into a vector of strings, a prefix added to a temporary); they show
# in -O2/-O3 builds only, and g++ 13 no longer reports them. They stay warnings there.
set(korvel_gcc12_optimised "$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<NOT:$<CONFIG:Debug>>>")
target_compile_options(korvel_settings INTERFACE
  "$<${korvel_gcc12_optimised}:-Wno-error=array-bounds;-Wno-error=restrict;-Wno-error=stringop-overflow>")
if(NOT KORVEL_DEBUG_INFO)
  target_compile_options(korvel_settings INTERFACE -g0)
endif()
target_compile_definitions(korvel_settings INTERFACE BOOST_BIND_GLOBAL_PLACEHOLDERS
                           $<$<BOOL:${KORVEL_TEST_HOOKS}>:KORVEL_TEST_HOOKS=1>)
target_include_directories(korvel_settings INTERFACE "${PROJECT_SOURCE_DIR}")
if(KORVEL_SANITIZE)
  target_compile_options(korvel_settings INTERFACE -fsanitize=${KORVEL_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(korvel_settings INTERFACE -fsanitize=${KORVEL_SANITIZE})
  # The instrumentation makes g++ 12 report maybe-uninitialized values inside Boost's optional that
  # plain builds do not; the plain -Werror build keeps the warning.
  target_compile_options(korvel_settings INTERFACE -Wno-maybe-uninitialized)
  if(KORVEL_SANITIZE MATCHES "thread")
    # GCC warns that ThreadSanitizer does not model Asio's atomic_thread_fence; the warning is about
    # the tool, not the code, so it must not stop a -Werror build.
    target_compile_options(korvel_settings INTERFACE -Wno-tsan)
  endif()
endif()
