# The consent prompt on the menu through the real binary, headless, for a user in the
# consent region on a fresh install: see consent_scenarios.cpp.
add_executable(consent_scenarios ${CMAKE_CURRENT_LIST_DIR}/consent_scenarios.cpp)
target_link_libraries(consent_scenarios PRIVATE GTest::gtest GTest::gtest_main nlohmann_json::nlohmann_json)
target_compile_definitions(consent_scenarios PRIVATE
  APP_BINARY="$<TARGET_FILE:colouring-book>"
  SCENARIO_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/scenarios/consent")
add_dependencies(consent_scenarios colouring-book)
gtest_discover_tests(consent_scenarios TEST_PREFIX scenario. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS scenario)
