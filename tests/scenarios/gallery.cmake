# Saving to the photo gallery through the real binary, headless, with a HOME of its
# own per test: gallery_*.script.in get their touch points from the compiled
# picture model at test time; gallery_scenarios.cpp runs them and checks the
# pictures folder, the state dumps and the console.
add_executable(gallery_scenarios ${CMAKE_CURRENT_LIST_DIR}/gallery_scenarios.cpp)
target_link_libraries(gallery_scenarios PRIVATE app GTest::gtest GTest::gtest_main)
target_include_directories(gallery_scenarios PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(gallery_scenarios PRIVATE
  APP_BINARY="$<TARGET_FILE:colouring-book>"
  SCENARIO_DIR="${CMAKE_CURRENT_LIST_DIR}"
  SCENARIO_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/scenarios/gallery"
  TEST_RESOURCE_DIR="${RESOURCE_DIR}")
add_dependencies(gallery_scenarios colouring-book)
gtest_discover_tests(gallery_scenarios TEST_PREFIX scenario. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS scenario)
