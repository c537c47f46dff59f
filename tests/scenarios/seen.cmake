# What a child or a parent sees, and what reaches the outside, through the real
# binary, headless: seen_scenarios.cpp checks the screens through state dumps and the
# console; outside_scenarios.cpp the store links that leave the app and saves under a
# file-size limit.
add_executable(seen_scenarios ${CMAKE_CURRENT_LIST_DIR}/seen_scenarios.cpp ${CMAKE_CURRENT_LIST_DIR}/outside_scenarios.cpp)
target_link_libraries(seen_scenarios PRIVATE app GTest::gtest GTest::gtest_main)
target_include_directories(seen_scenarios PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(seen_scenarios PRIVATE
  APP_BINARY="$<TARGET_FILE:colouring-book>"
  SCENARIO_DIR="${CMAKE_CURRENT_LIST_DIR}"
  SCENARIO_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/scenarios/seen"
  TEST_RESOURCE_DIR="${RESOURCE_DIR}")
add_dependencies(seen_scenarios colouring-book)
gtest_discover_tests(seen_scenarios TEST_PREFIX scenario. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180 LABELS scenario)
