# The level scene through the real binary, headless: the rows as laid out, a finger
# on the pictures, a saved thumbnail, and the way home from colouring. level_check.cmake runs one script in a
# fresh folder and checks the state files it left.
set(level_check ${CMAKE_CURRENT_LIST_DIR}/level_check.cmake)
set(level_work ${CMAKE_CURRENT_BINARY_DIR}/scenarios)

add_test(NAME scenario.level.rowsReadThreeOverThreeInBlocks
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=rows
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/level_rows.script -DWORK_DIR=${level_work}/level_rows
                 -P ${level_check})
add_test(NAME scenario.level.aWanderingFingerScrollsAndAStayingOneChooses
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=finger
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/level_finger.script -DWORK_DIR=${level_work}/level_finger
                 -P ${level_check})
add_test(NAME scenario.level.aSavedThumbnailShowsInItsItem
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=thumbnail
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/level_thumbnail.script -DWORK_DIR=${level_work}/level_thumbnail
                 -DSAVED_THUMBNAIL=${CMAKE_CURRENT_LIST_DIR}/../fixtures/level_wide_thumbnail.png -DSAVED_ID=7
                 -P ${level_check})
add_test(NAME scenario.level.coloringAPictureAndGoingHomeShowsItsNewThumbnail
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=home
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/level_home.script -DWORK_DIR=${level_work}/level_home
                 -P ${level_check})
add_test(NAME scenario.level.anUnknownStartSceneIsRefusedBeforeAnythingRuns
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DMODE=refused
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/level_rows.script -DWORK_DIR=${level_work}/level_refused
                 "-DEXTRA_ARGS=--start-scene;NoSuchScene" "-DEXPECT_ERROR=no scene named .NoSuchScene."
                 -P ${level_check})
set_tests_properties(scenario.level.anUnknownStartSceneIsRefusedBeforeAnythingRuns
                     scenario.level.rowsReadThreeOverThreeInBlocks
                     scenario.level.coloringAPictureAndGoingHomeShowsItsNewThumbnail
                     scenario.level.aWanderingFingerScrollsAndAStayingOneChooses
                     scenario.level.aSavedThumbnailShowsInItsItem PROPERTIES TIMEOUT 120 LABELS scenario)
