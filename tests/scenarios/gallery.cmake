# Saving to the photo gallery through the real binary, headless, with a HOME of its
# own per test: gallery_*.script.in get their touch points from the compiled
# picture model at test time; gallery_scenarios.cpp runs them and checks the
# pictures folder, the state dumps and the console.
add_scenario_driver(gallery_scenarios gallery ${CMAKE_CURRENT_LIST_DIR}/gallery_scenarios.cpp)
