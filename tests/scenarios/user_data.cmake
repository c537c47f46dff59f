# The user data file through the real binary: what the first launch writes, and what
# a trip to the background saves.
set(user_data_check ${CMAKE_CURRENT_LIST_DIR}/user_data_check.cmake)
set(user_data_work ${CMAKE_CURRENT_BINARY_DIR}/scenarios)

add_test(NAME scenario.userData.firstLaunchWritesTheDefaults
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book>
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/first_launch.script -DWORK_DIR=${user_data_work}/first_launch
                 -DLAUNCHES=0 -DSESSIONS=1 -P ${user_data_check})
# The start event makes it 2 sessions; the resume a third, which only the next save keeps.
add_test(NAME scenario.userData.suspendSavesTheRaisedCounters
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book>
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/suspend.script -DWORK_DIR=${user_data_work}/suspend
                 -DLAUNCHES=1 -DSESSIONS=2 -DSTATE_SESSIONS=3 -P ${user_data_check})
set_tests_properties(scenario.userData.firstLaunchWritesTheDefaults scenario.userData.suspendSavesTheRaisedCounters
                     PROPERTIES TIMEOUT 120 LABELS scenario)
