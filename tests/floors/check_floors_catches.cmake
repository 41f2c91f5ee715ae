# cmake -DSRC=<src> -DTESTS=<tests> -DMAP=<docs/ARCHITECTURE.md>
#       -DCHECK=<check_floors.cmake> -DWORK=<scratch folder>
#       -P check_floors_catches.cmake
#
# The floors check is only worth its pass if it fails where it should: each
# case puts one include (or link) against the map into a fresh copy of src/
# and tests/ and the check must fail on it, naming the file; the untouched
# copy must pass.
cmake_minimum_required(VERSION 3.16)
set(_copy ${WORK}/src)
set(_tests_copy ${WORK}/tests)

function(_run_check _src _out _rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${_src} -DTESTS=${_tests_copy} -DMAP=${MAP} -P ${CHECK}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _stdout ERROR_VARIABLE _stderr
    WORKING_DIRECTORY ${WORK})
  set(${_out} "${_stdout}${_stderr}" PARENT_SCOPE)
  set(${_rc} ${_result} PARENT_SCOPE)
endfunction()

function(_fresh_copy)
  file(REMOVE_RECURSE ${_copy} ${_tests_copy})
  file(COPY ${SRC}/ DESTINATION ${_copy})
  file(COPY ${TESTS}/ DESTINATION ${_tests_copy} PATTERN data EXCLUDE)
endfunction()

set(_failed 0)

_fresh_copy()
_run_check(${_copy} _out _rc)
if(NOT _rc EQUAL 0)
  message(SEND_ERROR "the untouched copy of src/ fails the check:\n${_out}")
  math(EXPR _failed "${_failed} + 1")
endif()

# Adds the line `_line` to `_file` of a fresh copy (`_copy_of` the folder it
# is in) and expects the check to fail on it, saying `_said`.
macro(_expect_caught _copy_of _file _line _said _why)
  _fresh_copy()
  file(APPEND ${_copy_of}/${_file} "\n${_line}\n")
  _run_check(${_copy} _out _rc)
  if(_rc EQUAL 0 OR NOT _out MATCHES "${_said}")
    message(SEND_ERROR "not caught: ${_why} (${_file}: ${_line}):\n${_out}")
    math(EXPR _failed "${_failed} + 1")
  endif()
endmacro()

# file to touch | include put in | why it is against the map
set(_cases
  "widgets/page_widget.h|link/dev_manager.h|the kit includes the transport"
  "settings/app_settings.h|protocol/actuator_protocol.h|the settings include the protocol"
  "link/dev_manager.h|settings/app_settings.h|the transport includes the settings"
  "series/series_page_form.cpp|../info/info.h|a page includes another page by a relative path"
  "info/info.h|motion/run.h|a page includes another page"
  "protocol/actuator_protocol.h|link/dev_manager.h|the protocol includes the transport"
  "motion/run.h|app/main_window.h|a page includes the program")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _file)
  list(GET _parts 1 _include)
  list(GET _parts 2 _why)
  _expect_caught(${_copy} ${_file} "#include \"${_include}\"" "${_file}: includes" "${_why}")
endforeach()

# The same for the layers' tests, a file of tests/ named from its parent; a
# shared header of tests/ counts for every test that includes it.
set(_test_cases
  "motion/motion_fixture.h|app/dev_list.h|a page's fixture includes the program's device list"
  "selection_rows.h|app/main_window.h|a shared test header a page's tests include includes the program"
  "info/tst_info_log.cpp|../../src/app/settings_window.h|a page's test includes the program by a relative path"
  "monitor/tst_monitor_page.cpp|ui_main_window.h|a page's test includes the program's form"
  "link/tst_link_fast.cpp|motion/run.h|a transport test includes a page")
foreach(_case IN LISTS _test_cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _file)
  list(GET _parts 1 _include)
  list(GET _parts 2 _why)
  _expect_caught(${_tests_copy} ${_file} "#include \"${_include}\"" "tests/${_file}: includes" "${_why}")
endforeach()

_expect_caught(${_tests_copy} CMakeLists.txt "set(ORX_TEST_ALSO_tst_monitor_page orx_app)"
               "tst_monitor_page links orx_app" "a page's test links the program")

# A relative source folder would be read against the working folder.
_fresh_copy()
_run_check(src _out _rc)
if(_rc EQUAL 0)
  message(SEND_ERROR "a relative source folder was accepted:\n${_out}")
  math(EXPR _failed "${_failed} + 1")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${_copy} -DTESTS=tests -DMAP=${MAP} -P ${CHECK}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out WORKING_DIRECTORY ${WORK})
if(_rc EQUAL 0)
  message(SEND_ERROR "a relative tests folder was accepted:\n${_out}")
  math(EXPR _failed "${_failed} + 1")
endif()

file(REMOVE_RECURSE ${_copy} ${_tests_copy})
if(_failed GREATER 0)
  message(FATAL_ERROR "${_failed} case(s) the floors check let through")
endif()
message(STATUS "the floors check failed on every include against the map")
