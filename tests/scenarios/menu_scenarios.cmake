# The menu, the parental gate and the settings through the real binary, headless.
# menu_check.cmake runs one script in a fresh folder and checks what it left.
set(menu_check ${CMAKE_CURRENT_LIST_DIR}/menu_check.cmake)
set(menu_work ${CMAKE_CURRENT_BINARY_DIR}/scenarios)

add_test(NAME scenario.gate.settingsBehindTheGateSaveTheMusicSwitch
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DCHECK=gate_settings
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/gate_settings.script -DWORK_DIR=${menu_work}/gate_settings
                 -P ${menu_check})
add_test(NAME scenario.menu.backTwiceLeavesTheApp
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:colouring-book> -DCHECK=menu_back
                 -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/menu_back.script -DWORK_DIR=${menu_work}/menu_back
                 -P ${menu_check})
set_tests_properties(scenario.gate.settingsBehindTheGateSaveTheMusicSwitch scenario.menu.backTwiceLeavesTheApp
                     PROPERTIES TIMEOUT 120 LABELS scenario)
