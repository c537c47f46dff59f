# Runs the app headless with SCRIPT in a fresh folder under WORK_DIR (the shipped promo
# document, no server reachable), then checks what the run left for CHECK.

# tests/CMakeLists.txt includes every *.cmake here; this file only acts under -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/run_app.cmake)

fresh_work_dir(DOCUMENTS)
run_app(CHECKED ARGS --script ${SCRIPT} --documents ${WORK_DIR}/documents --cache ${WORK_DIR}/cache
        --temp ${WORK_DIR}/tmp --screen 1136x640 --now 1766000000 --locale en_US)

# Sets VAR to the number of display objects named NAME in the state text.
function(count_named var state name)
  string(REGEX MATCHALL "\"name\": \"${name}\"" found "${state}")
  list(LENGTH found n)
  set(${var} ${n} PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "more_games")
  file(READ ${WORK_DIR}/menu.json menu)
  count_named(promo "${menu}" "promoIcon")
  if(NOT promo EQUAL 1)
    message(FATAL_ERROR "the menu should show one promo icon, shows ${promo}")
  endif()
  file(READ ${WORK_DIR}/more.json more)
  string(JSON scene GET "${more}" scene)
  count_named(icons "${more}" "appIcon")
  count_named(headers "${more}" "groupHeader")
  count_named(frames "${more}" "adFrame")
  # The shipped groups: Colouring (83; 86 is this app) and Puzzles and games (82, 85, 84).
  if(NOT scene STREQUAL "MoreGamesScene" OR NOT icons EQUAL 4 OR NOT headers EQUAL 2 OR NOT frames EQUAL 1)
    message(FATAL_ERROR "the promo icon should open the more-games screen with 4 icons under 2 headers, "
                        "one framed as an advertisement; scene ${scene}, ${icons} icons, ${headers} headers, "
                        "${frames} frames")
  endif()
  file(READ ${WORK_DIR}/back.json back)
  string(JSON scene GET "${back}" scene)
  count_named(promo "${back}" "promoIcon")
  if(NOT scene STREQUAL "MenuScene" OR NOT promo EQUAL 1)
    message(FATAL_ERROR "the close button should return to the menu with its promo; scene ${scene}")
  endif()
  if(NOT EXISTS ${WORK_DIR}/documents/promodata.json)
    message(FATAL_ERROR "leaving the menu should have saved promodata.json")
  endif()
else()
  message(FATAL_ERROR "unknown CHECK ${CHECK}")
endif()
