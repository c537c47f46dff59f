# What the outside world can send the app, through the real binary, headless: a promo
# server on this machine that answers with a page, a document nested 200,000 deep or a
# body without end; image files whose headers state huge sizes in the documents and
# cache folders; downloads killed half-way and saves a gallery never finished.
# outside_input_scenarios.cpp runs the app, reads what it left and its peak memory.
find_package(ZLIB REQUIRED)
add_executable(outside_input_scenarios ${CMAKE_CURRENT_LIST_DIR}/outside_input_scenarios.cpp)
target_link_libraries(outside_input_scenarios PRIVATE GTest::gtest GTest::gtest_main nlohmann_json::nlohmann_json ZLIB::ZLIB)
target_include_directories(outside_input_scenarios PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(outside_input_scenarios PRIVATE
  APP_BINARY="$<TARGET_FILE:colouring-book>"
  SCENARIO_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/scenarios/outside_input"
  TEST_RESOURCE_DIR="${RESOURCE_DIR}")
add_dependencies(outside_input_scenarios colouring-book)
gtest_discover_tests(outside_input_scenarios TEST_PREFIX scenario. DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 LABELS scenario)
