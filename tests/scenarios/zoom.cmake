# The board's zoom through the real binary, headless: scripts in zoom_*.script.in get
# their points from the compiled picture models at test time, as the board scenarios
# do, and zoom_scenarios.cpp checks the state dumps, screenshots and documents.
add_scenario_driver(zoom_scenarios zoom ${CMAKE_CURRENT_LIST_DIR}/zoom_scenarios.cpp)
