# Sounds: every MP3 in the resource folder's Resource/Sounds/ is rendered from a recipe in
# assets/sounds with sox, encoded with lame and decoded again by sound_check (through
# SDL_mixer, as the app plays it) before it is put in place. See assets/sounds/README.md.

# Stops configuring when a tool is missing, naming the Debian package that provides it.
function(sound_require_tools)
  foreach(entry sox:sox soxi:sox lame:lame bash:bash)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 tool)
    list(GET entry 1 package)
    string(TOUPPER "SOUND_${tool}" tool_var)
    find_program(${tool_var} ${tool})
    if(NOT ${tool_var})
      message(FATAL_ERROR "${tool} not found: the sounds need the Debian package ${package} (scripts/install-deps)")
    endif()
  endforeach()
endfunction()
sound_require_tools()

pkg_check_modules(SOUND_CHECK_SDL REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer)
add_executable(sound_check ${CMAKE_CURRENT_LIST_DIR}/synth_check.cpp)
target_link_libraries(sound_check PRIVATE PkgConfig::SOUND_CHECK_SDL)

set(SOUND_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../../assets/sounds)
cmake_path(NORMAL_PATH SOUND_SOURCE_DIR)
# Every recipe goes through these, so a change to any of them remakes every sound.
set(SOUND_TOOL_FILES
  ${SOUND_SOURCE_DIR}/lib.sh
  ${SOUND_SOURCE_DIR}/make-sound.sh
  ${SOUND_SOURCE_DIR}/score.sh
  ${SOUND_SOURCE_DIR}/instruments.sh)
# Mono MP3s: 96 kbit/s is plenty for short effects; the music gets more room.
set(SOUND_EFFECT_KBPS 96)
set(SOUND_MUSIC_KBPS 128)

set(SOUND_OUTPUTS "")
# add_sound(NAME RECIPE KBPS MIN:MAX [--loop]) makes Resource/Sounds/NAME.mp3 from RECIPE, which
# must last between MIN and MAX seconds; --loop also checks that it loops without a click.
function(add_sound name recipe kbps seconds)
  set(output ${RESOURCE_DIR}/Resource/Sounds/${name}.mp3)
  add_custom_command(OUTPUT ${output}
    COMMAND ${SOUND_BASH} ${SOUND_SOURCE_DIR}/make-sound.sh
      --check $<TARGET_FILE:sound_check> --kbps ${kbps} --seconds ${seconds} ${ARGN}
      ${SOUND_SOURCE_DIR}/${recipe} ${output}
    DEPENDS ${SOUND_SOURCE_DIR}/${recipe} ${SOUND_TOOL_FILES} sound_check
    COMMENT "Making Resource/Sounds/${name}.mp3"
    VERBATIM)
  set(SOUND_OUTPUTS ${SOUND_OUTPUTS} ${output} PARENT_SCOPE)
endfunction()

add_sound(navigation        navigation.sh        ${SOUND_EFFECT_KBPS} 0.05:0.2)
add_sound(navigationBlocked navigationBlocked.sh ${SOUND_EFFECT_KBPS} 0.2:0.4)
add_sound(music1            music1.score         ${SOUND_MUSIC_KBPS}  30:60 --loop)
add_sound(rate              rate.score           ${SOUND_EFFECT_KBPS} 0.8:1.3)
add_sound(santa             santa.score          ${SOUND_EFFECT_KBPS} 1.2:1.8)
add_sound(lion1             lion1.sh             ${SOUND_EFFECT_KBPS} 0.8:1.3)

add_custom_target(sounds DEPENDS ${SOUND_OUTPUTS})
add_dependencies(resources sounds)
