# What a child or a parent sees, and what reaches the outside, through the real
# binary, headless: seen_scenarios.cpp checks the screens through state dumps and the
# console; outside_scenarios.cpp the store links that leave the app and saves under a
# file-size limit.
add_scenario_driver(seen_scenarios seen ${CMAKE_CURRENT_LIST_DIR}/seen_scenarios.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/outside_scenarios.cpp)
