# Runs the app headless with SCRIPT in a fresh documents folder under WORK_DIR and
# checks the counters that data.json holds afterwards (LAUNCHES, SESSIONS).

# tests/CMakeLists.txt includes every *.cmake here; this file only acts under -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/run_app.cmake)

fresh_work_dir(DOCUMENTS)
run_app(CHECKED ARGS --script ${SCRIPT} --documents ${WORK_DIR}/documents --cache ${WORK_DIR}/cache
        --temp ${WORK_DIR}/temp --now 1766000000)
file(READ ${WORK_DIR}/documents/data.json data)
string(JSON launches GET "${data}" numberOfLaunches)
string(JSON sessions GET "${data}" sessions)
if(NOT launches EQUAL ${LAUNCHES} OR NOT sessions EQUAL ${SESSIONS})
  message(FATAL_ERROR "data.json holds numberOfLaunches ${launches} and sessions ${sessions}, "
                      "expected ${LAUNCHES} and ${SESSIONS}")
endif()
if(DEFINED STATE_SESSIONS)
  file(READ ${WORK_DIR}/state.json state)
  string(JSON live GET "${state}" globals sessions)
  if(NOT live EQUAL ${STATE_SESSIONS})
    message(FATAL_ERROR "the running app counted ${live} sessions, expected ${STATE_SESSIONS}")
  endif()
endif()
