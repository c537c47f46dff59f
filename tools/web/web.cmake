# The browser build's libraries: those tools/web/build-deps built with emscripten from
# Debian's source packages, under the target names the desktop build finds through
# pkg-config and CMake packages, linked by path. (A "-lSDL2_mixer" would make emcc
# fetch its own port of the library from the internet.)
if(NOT COLOURING_BOOK_WEB_DEPS OR NOT EXISTS "${COLOURING_BOOK_WEB_DEPS}/include/SDL2/SDL.h")
  message(FATAL_ERROR "COLOURING_BOOK_WEB_DEPS must name the folder tools/web/build-deps printed (make web does this)")
endif()
set(WEB_DEPS ${COLOURING_BOOK_WEB_DEPS})

# Exceptions are part of the engine's error handling (the crash reporter sees them).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
# Not as system folders: emscripten puts its own SDL 1 headers among those.
target_include_directories(PkgConfig::SDL2 INTERFACE ${WEB_DEPS}/include/SDL2 ${WEB_DEPS}/include)
target_link_libraries(PkgConfig::SDL2 INTERFACE
  ${WEB_DEPS}/lib/libSDL2_mixer.a ${WEB_DEPS}/lib/libSDL2_ttf.a ${WEB_DEPS}/lib/libSDL2_image.a
  ${WEB_DEPS}/lib/libharfbuzz.a ${WEB_DEPS}/lib/libfreetype.a ${WEB_DEPS}/lib/libSDL2.a)

add_library(box2d::box2d INTERFACE IMPORTED)
target_include_directories(box2d::box2d SYSTEM INTERFACE ${WEB_DEPS}/include)
target_link_libraries(box2d::box2d INTERFACE ${WEB_DEPS}/lib/libbox2d.a)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${WEB_DEPS}/include)

set(RAPIDJSON_INCLUDE_DIR ${WEB_DEPS}/include)
set(FAST_FLOAT_INCLUDE_DIR ${WEB_DEPS}/include)
