# cmake -DSRC=<src> -DMAP=<docs/ARCHITECTURE.md> -DCHECK=<check_floors.cmake>
#       -DWORK=<scratch folder> -P check_floors_catches.cmake
#
# The floors check is only worth its pass if it fails where it should: each
# case puts one include against the map into a fresh copy of src/ and the
# check must fail on it, naming the file; the untouched copy must pass.
cmake_minimum_required(VERSION 3.16)
set(_copy ${WORK}/src)

function(_run_check _src _out _rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${_src} -DMAP=${MAP} -P ${CHECK}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _stdout ERROR_VARIABLE _stderr
    WORKING_DIRECTORY ${WORK})
  set(${_out} "${_stdout}${_stderr}" PARENT_SCOPE)
  set(${_rc} ${_result} PARENT_SCOPE)
endfunction()

function(_fresh_copy)
  file(REMOVE_RECURSE ${_copy})
  file(COPY ${SRC}/ DESTINATION ${_copy})
endfunction()

set(_failed 0)

_fresh_copy()
_run_check(${_copy} _out _rc)
if(NOT _rc EQUAL 0)
  message(SEND_ERROR "the untouched copy of src/ fails the check:\n${_out}")
  math(EXPR _failed "${_failed} + 1")
endif()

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
  _fresh_copy()
  file(APPEND ${_copy}/${_file} "\n#include \"${_include}\"\n")
  _run_check(${_copy} _out _rc)
  if(_rc EQUAL 0 OR NOT _out MATCHES "${_file}: includes")
    message(SEND_ERROR "not caught: ${_why} (${_file} includes \"${_include}\"):\n${_out}")
    math(EXPR _failed "${_failed} + 1")
  endif()
endforeach()

# A relative source folder would be read against the working folder.
_fresh_copy()
_run_check(src _out _rc)
if(_rc EQUAL 0)
  message(SEND_ERROR "a relative source folder was accepted:\n${_out}")
  math(EXPR _failed "${_failed} + 1")
endif()

file(REMOVE_RECURSE ${_copy})
if(_failed GREATER 0)
  message(FATAL_ERROR "${_failed} case(s) the floors check let through")
endif()
message(STATUS "the floors check failed on every include against the map")
