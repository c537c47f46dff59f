# The colouring board through the real binary, headless: scripts in board_*.script.in
# get their touch points from the compiled picture models at test time (so they hold
# when a picture is redrawn), run, and leave state dumps, screenshots and the
# documents folder for board_scenarios.cpp to check.
add_scenario_driver(board_scenarios board ${CMAKE_CURRENT_LIST_DIR}/board_scenarios.cpp)
