# The browser build's page in the build folder: the app as colouring-book.js and
# colouring-book.wasm, the resource pack (resources.data and its loader resources.js),
# and the page, manifest, service worker and icons from web/.
set(WEB_SOURCE ${PROJECT_SOURCE_DIR}/web)
if(NOT COLOURING_BOOK_WEB_RESOURCES OR NOT EXISTS "${COLOURING_BOOK_WEB_RESOURCES}/settings.json")
  message(FATAL_ERROR "COLOURING_BOOK_WEB_RESOURCES must name a desktop build's resource folder (make web does this)")
endif()

set_target_properties(colouring-book PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(colouring-book PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  # The page starts the app itself, once the window is in landscape.
  -sINVOKE_RUN=0
  # malloc and free for the page's side of HTTP (engine/platform/web_http.cpp); ccall for
  # the page's alerts (web/pre.js).
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['callMain','ccall','FS','FS_createPath','FS_createDataFile','addRunDependency','removeRunDependency']"
  # What SDL built from source (not emscripten's port) needs from emscripten's library.
  @${PROJECT_SOURCE_DIR}/tools/web/sdl_library_functions.txt
  --pre-js ${WEB_SOURCE}/pre.js)
set_property(TARGET colouring-book APPEND PROPERTY LINK_DEPENDS ${WEB_SOURCE}/pre.js)
if(CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
  target_link_options(colouring-book PRIVATE -O3)
endif()

# The resources the browser needs: the desktop build's folder without the 4x art (a
# content unit is at most about three screen pixels in a browser window, and the
# texture cache falls back to 2x), with the web's own settings.
set(WEB_STAGED ${CMAKE_BINARY_DIR}/resources-staged)
file(GLOB_RECURSE WEB_RESOURCE_FILES CONFIGURE_DEPENDS ${COLOURING_BOOK_WEB_RESOURCES}/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/resources.data ${CMAKE_BINARY_DIR}/resources.js
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/web/stage-resources.py ${COLOURING_BOOK_WEB_RESOURCES} ${WEB_STAGED}
          ${WEB_SOURCE}/resource-rewrites.json
  COMMAND python3 /usr/share/emscripten/tools/file_packager.py ${CMAKE_BINARY_DIR}/resources.data
          --preload ${WEB_STAGED}@/resources --js-output=${CMAKE_BINARY_DIR}/resources.js --no-node
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/web/stage-resources.py ${WEB_SOURCE}/resource-rewrites.json
          ${WEB_RESOURCE_FILES}
  COMMENT "Packing the browser's resources"
  VERBATIM)

set(WEB_OUT ${CMAKE_BINARY_DIR})
set(WEB_PAGE_OUTPUTS)
foreach(name index.html page.js page.css manifest.webmanifest)
  add_custom_command(OUTPUT ${WEB_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${WEB_SOURCE}/${name} ${WEB_OUT}/${name}
    DEPENDS ${WEB_SOURCE}/${name} VERBATIM)
  list(APPEND WEB_PAGE_OUTPUTS ${WEB_OUT}/${name})
endforeach()

# The icons: the app's placeholder art, as the home screen and the manifest want it.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
foreach(size 192 512)
  add_custom_command(OUTPUT ${WEB_OUT}/icon-${size}.png
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${PROJECT_SOURCE_DIR}/assets/art/promo/defaulticon.svg
            -o ${WEB_OUT}/icon-${size}.png
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/art/promo/defaulticon.svg VERBATIM)
  list(APPEND WEB_PAGE_OUTPUTS ${WEB_OUT}/icon-${size}.png)
endforeach()

# The service worker carries a version made of everything it keeps, so a new build
# replaces the offline copy.
set(WEB_KEPT ${WEB_PAGE_OUTPUTS} ${WEB_OUT}/resources.js ${WEB_OUT}/resources.data
    ${WEB_OUT}/colouring-book.js ${WEB_OUT}/colouring-book.wasm)
add_custom_command(OUTPUT ${WEB_OUT}/sw.js
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/web/stamp-service-worker.py ${WEB_SOURCE}/sw.js ${WEB_OUT}/sw.js ${WEB_KEPT}
  DEPENDS ${WEB_SOURCE}/sw.js ${PROJECT_SOURCE_DIR}/tools/web/stamp-service-worker.py ${WEB_KEPT} colouring-book
  VERBATIM)
add_custom_target(page ALL DEPENDS ${WEB_PAGE_OUTPUTS} ${WEB_OUT}/resources.data ${WEB_OUT}/sw.js)
