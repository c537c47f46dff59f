# What the -P scenario checks share: a fresh work folder and one headless run of the
# app in it. tests/CMakeLists.txt includes every *.cmake here; this file only defines
# functions, so that is harmless.
#
#   include(${CMAKE_CURRENT_LIST_DIR}/run_app.cmake)
#   fresh_work_dir(DOCUMENTS)
#   run_app(CHECKED ARGS --script ${SCRIPT} --documents ${WORK_DIR}/documents ...)

# Removes WORK_DIR and makes it again, empty; with DOCUMENTS also its documents folder.
function(fresh_work_dir)
  cmake_parse_arguments(PARSE_ARGV 0 fresh "DOCUMENTS" "" "")
  file(REMOVE_RECURSE ${WORK_DIR})
  if(fresh_DOCUMENTS)
    file(MAKE_DIRECTORY ${WORK_DIR}/documents)
  else()
    file(MAKE_DIRECTORY ${WORK_DIR})
  endif()
endfunction()

# Runs BINARY --headless with ARGS in WORK_DIR (relative files of a script land there)
# and sets app_exit, app_out and app_err in the caller. TIMEOUT seconds ends a stuck
# run; CHECKED stops the check at once, with the console, unless the app exited with 0.
function(run_app)
  cmake_parse_arguments(PARSE_ARGV 0 run "CHECKED" "TIMEOUT" "ARGS")
  set(timeout)
  if(DEFINED run_TIMEOUT)
    set(timeout TIMEOUT ${run_TIMEOUT})
  endif()
  execute_process(
    COMMAND ${BINARY} --headless ${run_ARGS}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE code
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    ${timeout})
  if(run_CHECKED AND NOT code EQUAL 0)
    message(FATAL_ERROR "the app exited with ${code}:\n${out}${err}")
  endif()
  set(app_exit "${code}" PARENT_SCOPE)
  set(app_out "${out}" PARENT_SCOPE)
  set(app_err "${err}" PARENT_SCOPE)
endfunction()

# Stops the check with MESSAGE when the run left state files or screenshots in
# WORK_DIR: a run refused before its script should leave none.
function(expect_nothing_ran message)
  file(GLOB left_behind ${WORK_DIR}/*.json ${WORK_DIR}/*.png)
  if(left_behind)
    message(FATAL_ERROR "${message}: ${left_behind}")
  endif()
endfunction()
