# Runs the colouring book headless on one script and checks the results:
#   cmake -DBINARY=... -DSCRIPT=... -DWORK_DIR=... -DSCREEN=WxH -DMODE=run|malformed [-DBAD_LINE=N] -P script_check.cmake
# MODE run: exit code 0, a screenshot of the --screen pixel size, and a state file
# showing the menu, the first screen.
# MODE malformed: exit code 2, the error names script:BAD_LINE, and nothing ran.

# tests/CMakeLists.txt includes every *.cmake here; outside -P this file registers its tests.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(script_check ${CMAKE_CURRENT_LIST_FILE})
  set(script_work ${CMAKE_CURRENT_BINARY_DIR}/scenarios)
  add_test(NAME scenario.script.screenshotAndStateAtTheScreenSize
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=run
                   -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/screen.script -DWORK_DIR=${script_work}/screen -DSCREEN=960x640
                   -P ${script_check})
  add_test(NAME scenario.script.malformedScriptStopsBeforeItRuns
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=malformed
                   -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/malformed.script -DWORK_DIR=${script_work}/malformed
                   -DSCREEN=960x640 -DBAD_LINE=4 -P ${script_check})
  set_tests_properties(scenario.script.screenshotAndStateAtTheScreenSize scenario.script.malformedScriptStopsBeforeItRuns
                       PROPERTIES TIMEOUT 120 LABELS scenario)
  return()
endif()

foreach(required BINARY SCRIPT WORK_DIR SCREEN MODE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "script_check: -D${required}=... is missing")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/run_app.cmake)
fresh_work_dir()
# Relative files in the script (screenshot, state) land in the working folder.
run_app(TIMEOUT 100 ARGS --script ${SCRIPT} --documents ${WORK_DIR}/documents --cache ${WORK_DIR}/cache
        --temp ${WORK_DIR}/tmp --screen ${SCREEN} --now 1700000000 --locale en_GB)
set(exit_code "${app_exit}")
set(out "${app_out}")
set(err "${app_err}")

if(MODE STREQUAL "malformed")
  if(NOT exit_code STREQUAL "2")
    message(FATAL_ERROR "a malformed script should end the run with exit code 2, got '${exit_code}'\n${out}${err}")
  endif()
  get_filename_component(script_name ${SCRIPT} NAME)
  string(FIND "${err}" "${script_name}:${BAD_LINE}:" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the error should name ${script_name}:${BAD_LINE}, stderr was:\n${err}")
  endif()
  expect_nothing_ran("lines before the bad one ran")
  return()
endif()

if(NOT exit_code STREQUAL "0")
  message(FATAL_ERROR "the run ended with '${exit_code}'\n${out}${err}")
endif()

# The screenshot: a PNG whose header (IHDR, big-endian at bytes 16 and 20) has the screen's size.
set(png ${WORK_DIR}/screen.png)
if(NOT EXISTS ${png})
  message(FATAL_ERROR "no screenshot ${png}\n${out}")
endif()
file(READ ${png} header HEX LIMIT 24)
string(SUBSTRING "${header}" 0 16 signature)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${png} is not a PNG (starts ${signature})")
endif()
string(SUBSTRING "${header}" 32 8 width_hex)
string(SUBSTRING "${header}" 40 8 height_hex)
math(EXPR width "0x${width_hex}")
math(EXPR height "0x${height_hex}")
if(NOT "${width}x${height}" STREQUAL "${SCREEN}")
  message(FATAL_ERROR "the screenshot is ${width}x${height} pixels, the screen ${SCREEN}")
endif()

# The state file.
set(state_file ${WORK_DIR}/screen.json)
if(NOT EXISTS ${state_file})
  message(FATAL_ERROR "no state file ${state_file}\n${out}")
endif()
file(READ ${state_file} state)
string(JSON scene ERROR_VARIABLE json_error GET "${state}" scene)
if(json_error)
  message(FATAL_ERROR "${state_file} is not the expected JSON: ${json_error}")
endif()
if(NOT scene STREQUAL "MenuScene")
  message(FATAL_ERROR "the state names scene '${scene}', not MenuScene")
endif()

message(STATUS "first screen: ${width}x${height} screenshot of ${scene}")
