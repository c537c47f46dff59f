# The board's zoom through the real binary, headless: scripts in zoom_*.script.in get
# their points from the compiled picture models at test time, as the board scenarios
# do, and zoom_scenarios.cpp checks the state dumps, screenshots and documents.
add_executable(zoom_scenarios ${CMAKE_CURRENT_LIST_DIR}/zoom_scenarios.cpp)
target_link_libraries(zoom_scenarios PRIVATE app GTest::gtest GTest::gtest_main)
target_include_directories(zoom_scenarios PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(zoom_scenarios PRIVATE
  APP_BINARY="$<TARGET_FILE:colouring-book>"
  SCENARIO_DIR="${CMAKE_CURRENT_LIST_DIR}"
  SCENARIO_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/scenarios/zoom"
  TEST_RESOURCE_DIR="${RESOURCE_DIR}")
add_dependencies(zoom_scenarios colouring-book)
gtest_discover_tests(zoom_scenarios TEST_PREFIX scenario. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS scenario)
