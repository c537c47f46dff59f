# Cross-promotion through the real binary, headless. promo_check.cmake runs one script
# in a fresh folder and checks what it left.
set(promo_check ${CMAKE_CURRENT_LIST_DIR}/promo_check.cmake)
set(promo_work ${CMAKE_CURRENT_BINARY_DIR}/scenarios)

add_test(NAME scenario.promo.menuIconOpensTheMoreGamesScreenAndCloseReturns
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DCHECK=more_games
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/promo_more_games.script -DWORK_DIR=${promo_work}/promo_more_games
                 -P ${promo_check})
set_tests_properties(scenario.promo.menuIconOpensTheMoreGamesScreenAndCloseReturns
                     PROPERTIES TIMEOUT 120 LABELS scenario)
