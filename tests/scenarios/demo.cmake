# The demo scene driven through the real binary, headless, by automation scripts.
# demo_check.cmake runs one script in a fresh folder and checks what it left.
set(demo_check ${CMAKE_CURRENT_LIST_DIR}/demo_check.cmake)
set(demo_work ${CMAKE_CURRENT_BINARY_DIR}/scenarios)

add_test(NAME scenario.demo.tapDragScreenshotState
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=run
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/demo.script -DWORK_DIR=${demo_work}/demo -DSCREEN=960x640
                 -P ${demo_check})
add_test(NAME scenario.demo.malformedScriptStopsBeforeItRuns
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=malformed
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/demo_malformed.script -DWORK_DIR=${demo_work}/demo_malformed
                 -DSCREEN=960x640 -DBAD_LINE=4 -P ${demo_check})
set_tests_properties(scenario.demo.tapDragScreenshotState scenario.demo.malformedScriptStopsBeforeItRuns
                     PROPERTIES TIMEOUT 120 LABELS scenario)
