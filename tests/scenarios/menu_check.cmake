# Runs the app headless with SCRIPT, in German (Switzerland: outside the consent region,
# so no consent prompt covers the menu), on a test device of the maker (its
# gate always asks 1 + 1), in a fresh folder under WORK_DIR, then checks what the
# run left for CHECK (gate_settings or menu_back).

# tests/CMakeLists.txt includes every *.cmake here; this file only acts under -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/run_app.cmake)

fresh_work_dir(DOCUMENTS)
run_app(CHECKED ARGS --script ${SCRIPT} --documents ${WORK_DIR}/documents --cache ${WORK_DIR}/cache
        --temp ${WORK_DIR}/tmp --screen 1136x640 --now 1766000000 --locale de_CH --device-id 0000000000000001)

# Sets VAR to the text of the first display object named NAME in the state file's
# tree, or to "" when there is none.
function(find_named var state name)
  string(REGEX MATCH "\"name\": \"${name}\"" found "${state}")
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "gate_settings")
  file(READ ${WORK_DIR}/gate.json gate)
  string(JSON scene GET "${gate}" scene)
  find_named(window "${gate}" "WIN_PARENT_LOCK")
  if(NOT scene STREQUAL "MenuScene" OR window STREQUAL "")
    message(FATAL_ERROR "the cogwheel should open the gate over the menu; scene ${scene}, gate '${window}'")
  endif()
  file(READ ${WORK_DIR}/settings.json settings)
  string(JSON scene GET "${settings}" scene)
  find_named(window "${settings}" "WIN_PARENT_LOCK")
  find_named(music "${settings}" "musicSwitch")
  if(NOT scene STREQUAL "settingScene" OR NOT window STREQUAL "" OR music STREQUAL "")
    message(FATAL_ERROR "button 2 should lead to the settings with the gate gone; scene ${scene}")
  endif()
  if(NOT settings MATCHES "\"text\": \"Einstellungen\"")
    message(FATAL_ERROR "the settings window should be captioned in German")
  endif()
  file(READ ${WORK_DIR}/menu.json menu)
  string(JSON scene GET "${menu}" scene)
  string(JSON music GET "${menu}" globals musicSetting)
  if(NOT scene STREQUAL "MenuScene" OR music)
    message(FATAL_ERROR "OK should return to the menu with the music off; scene ${scene}, musicSetting ${music}")
  endif()
  file(READ ${WORK_DIR}/documents/data.json data)
  string(JSON saved GET "${data}" musicSetting)
  if(saved)
    message(FATAL_ERROR "data.json should hold musicSetting false after the settings were left")
  endif()
elseif(CHECK STREQUAL "menu_back")
  file(READ ${WORK_DIR}/hint.json hint)
  if(NOT hint MATCHES "\"text\": \"Zum Beenden noch einmal Zurück drücken\"")
    message(FATAL_ERROR "the first back press should show the German hint toast")
  endif()
  if(EXISTS ${WORK_DIR}/never.json)
    message(FATAL_ERROR "the second back press should have left the app before the script went on")
  endif()
else()
  message(FATAL_ERROR "unknown CHECK ${CHECK}")
endif()
