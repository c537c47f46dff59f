# An idle board stays pixel for pixel the same: the frame loop may skip presenting it.
if(CMAKE_SCRIPT_MODE_FILE)
  foreach(required BINARY SCRIPT WORK_DIR)
    if(NOT DEFINED ${required})
      message(FATAL_ERROR "idle: -D${required}=... is missing")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  execute_process(
    COMMAND ${BINARY} --headless --picture 2 --script ${SCRIPT} --documents ${WORK_DIR}/documents
            --cache ${WORK_DIR}/cache --temp ${WORK_DIR}/tmp --now 1700000000 --locale en_GB
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE exit_code
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 100)
  if(NOT exit_code EQUAL 0)
    message(FATAL_ERROR "exit code ${exit_code}\n${out}\n${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/idle_before.png ${WORK_DIR}/idle_after.png
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "the idle board's pixels changed between idle_before.png and idle_after.png in ${WORK_DIR}")
  endif()
  # The display tree must not change either; the globals hold the play-time counters, which do.
  foreach(when before after)
    file(READ ${WORK_DIR}/idle_${when}.json state)
    string(JSON display_${when} GET "${state}" display)
  endforeach()
  if(NOT display_before STREQUAL display_after)
    message(FATAL_ERROR "the idle board's display tree changed between idle_before.json and idle_after.json")
  endif()
  return()
endif()

add_test(NAME scenario.idle.anIdleBoardLooksTheSameASecondLater
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book>
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/idle.script -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/scenarios/idle
                 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(scenario.idle.anIdleBoardLooksTheSameASecondLater PROPERTIES TIMEOUT 120 LABELS scenario)
