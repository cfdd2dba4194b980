# Sanitizer builds, chosen with DEZORIR_SANITIZE:
#   address  AddressSanitizer with leak detection, and UndefinedBehaviorSanitizer
#            made fatal, so that CTest sees every report as a failure;
#   thread   ThreadSanitizer, for the tracer, the semaphores, the critical
#            section and the surfaces that several threads draw into.
# The sanitizers' run-time options and suppression files are put in front of
# every test of a built executable through the test launcher below, so a plain
# `ctest` in such a build folder, and the test discovery at build time, run
# with them. Tests that start the program from a script (tests/e2e) get them
# from sanitizers.env in the build folder, which scripts/checks.sh exports.
set(DEZORIR_SANITIZE "" CACHE STRING "Build with sanitizers: empty, address (with undefined) or thread")
set_property(CACHE DEZORIR_SANITIZE PROPERTY STRINGS "" address thread)

# The end-to-end tests wait for the screen with time-outs made for the plain
# build; tests/e2e stretches them, and their CTest time-out, by this factor.
set(DEZORIR_E2E_TIME_FACTOR 1)

set(_supp ${CMAKE_CURRENT_LIST_DIR}/sanitizers)
if(DEZORIR_SANITIZE STREQUAL "address")
  set(_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  set(_env
    "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
    "LSAN_OPTIONS=suppressions=${_supp}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(DEZORIR_SANITIZE STREQUAL "thread")
  set(_flags -fsanitize=thread)
  set(_env "TSAN_OPTIONS=suppressions=${_supp}/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0")
  # The program runs several times slower under ThreadSanitizer.
  set(DEZORIR_E2E_TIME_FACTOR 6)
elseif(NOT DEZORIR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DEZORIR_SANITIZE must be empty, address or thread, not \"${DEZORIR_SANITIZE}\"")
endif()

if(_flags)
  # -O1 keeps the tests quick while the reports keep usable stacks.
  add_compile_options(${_flags} -O1 -g -fno-omit-frame-pointer)
  add_link_options(${_flags})
  # CMake puts this launcher in front of every test command and of the
  # GoogleTest discovery runs, which makes the options above part of the build.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${_env})
  set(_exports "")
  foreach(_setting IN LISTS _env)
    string(FIND "${_setting}" "=" _at)
    string(SUBSTRING "${_setting}" 0 ${_at} _name)
    math(EXPR _at "${_at} + 1")
    string(SUBSTRING "${_setting}" ${_at} -1 _value)
    string(APPEND _exports "export ${_name}='${_value}'\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/sanitizers.env "${_exports}")
endif()
unset(_flags)
unset(_env)
unset(_supp)
unset(_exports)
unset(_setting)
unset(_name)
unset(_value)
unset(_at)
