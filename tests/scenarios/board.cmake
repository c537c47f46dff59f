# The colouring board through the real binary, headless: scripts in board_*.script.in
# get their touch points from the compiled picture models at test time (so they hold
# when a picture is redrawn), run, and leave state dumps, screenshots and the
# documents folder for board_scenarios.cpp to check.
add_executable(board_scenarios ${CMAKE_CURRENT_LIST_DIR}/board_scenarios.cpp)
target_link_libraries(board_scenarios PRIVATE app GTest::gtest GTest::gtest_main)
target_include_directories(board_scenarios PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(board_scenarios PRIVATE
  APP_BINARY="$<TARGET_FILE:colouring-book>"
  SCENARIO_DIR="${CMAKE_CURRENT_LIST_DIR}"
  SCENARIO_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/scenarios/board"
  TEST_RESOURCE_DIR="${RESOURCE_DIR}")
add_dependencies(board_scenarios colouring-book)
gtest_discover_tests(board_scenarios TEST_PREFIX scenario. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS scenario)
