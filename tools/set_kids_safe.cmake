# Sets "kidsSafe": true in the settings file SETTINGS, keeping every other value.
# cmake -DSETTINGS=build/resources/settings.json -P tools/set_kids_safe.cmake
if(NOT DEFINED SETTINGS)
  message(FATAL_ERROR "set_kids_safe.cmake needs -DSETTINGS=<settings.json>")
endif()
file(READ ${SETTINGS} document)
string(JSON document ERROR_VARIABLE failure SET "${document}" kidsSafe true)
if(failure)
  # A children's build must not ship with a file the app would read as the ordinary one.
  message(FATAL_ERROR "cannot set kidsSafe in ${SETTINGS}: ${failure}")
endif()
file(WRITE ${SETTINGS} "${document}\n")
