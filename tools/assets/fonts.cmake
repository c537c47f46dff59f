# Fonts: copied from Debian's font packages into the resource folder's Fonts/, with
# their licence texts and assets/fonts/fonts.json, which tells the text engine the file
# behind each font name and where to look for the glyphs a font lacks.
# See assets/fonts/README.md.

set(FONT_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../../assets/fonts)
cmake_path(NORMAL_PATH FONT_SOURCE_DIR)
set(FONT_OUTPUT_DIR ${RESOURCE_DIR}/Fonts)
set(FONT_MANIFEST ${FONT_SOURCE_DIR}/fonts.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FONT_MANIFEST})

# One entry a font: the name in the resource folder, the Debian file, its directory and
# the package that installs it. The playful display font takes the name the screens ask
# for; its licence (OFL) lets it be bundled under any file name.
set(FONT_TABLE
  "KGCorneroftheSky.ttf|Quicksand-Bold.ttf|/usr/share/fonts/truetype/quicksand|fonts-quicksand"
  "NotoSans-Regular.ttf|NotoSans-Regular.ttf|/usr/share/fonts/truetype/noto|fonts-noto-core"
  "NotoSans-Bold.ttf|NotoSans-Bold.ttf|/usr/share/fonts/truetype/noto|fonts-noto-core"
  "NotoSansArabic-Regular.ttf|NotoSansArabic-Regular.ttf|/usr/share/fonts/truetype/noto|fonts-noto-core"
  "NotoSansCJK-Regular.ttc|NotoSansCJK-Regular.ttc|/usr/share/fonts/opentype/noto|fonts-noto-cjk"
  "NotoSansCJK-Bold.ttc|NotoSansCJK-Bold.ttc|/usr/share/fonts/opentype/noto|fonts-noto-cjk")

# font_require(VAR FILE DIR PACKAGE) sets VAR to DIR/FILE or stops, naming the package.
function(font_require var file dir package)
  find_file(found ${file} PATHS ${dir} NO_DEFAULT_PATH NO_CACHE)
  if(NOT found)
    message(FATAL_ERROR "${dir}/${file} not found: install the Debian package ${package} (scripts/install-deps)")
  endif()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# Prints the family of each face of a collection as "index:family" lines into VAR.
function(font_faces var collection)
  execute_process(COMMAND ${FONT_FC_SCAN} --format "%{index}:%{family[0]}\n" ${collection}
    OUTPUT_VARIABLE faces RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "fc-scan cannot read ${collection}")
  endif()
  set(${var} "${faces}" PARENT_SCOPE)
endfunction()

# Adds the copy rules and the `fonts` target. A function, so that its working variables
# stay out of the directory that includes this file.
function(add_font_rules)
  set(FONT_OUTPUTS "")
  set(FONT_NAMES "")
  set(FONT_PACKAGES "")
  foreach(entry IN LISTS FONT_TABLE)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 file)
    list(GET entry 2 dir)
    list(GET entry 3 package)
    # A renamed font keeps its real format's extension: loaders go by it.
    get_filename_component(name_ext ${name} LAST_EXT)
    get_filename_component(file_ext ${file} LAST_EXT)
    if(NOT name_ext STREQUAL file_ext)
      message(FATAL_ERROR "fonts.cmake: ${name} would hide the format of ${file}")
    endif()
    font_require(source ${file} ${dir} ${package})
    if(name STREQUAL "NotoSansCJK-Regular.ttc")
      set(FONT_CJK_REGULAR ${source})
    elseif(name STREQUAL "NotoSansCJK-Bold.ttc")
      set(FONT_CJK_BOLD ${source})
    endif()
    add_custom_command(OUTPUT ${FONT_OUTPUT_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_OUTPUT_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${FONT_OUTPUT_DIR}/${name}
      DEPENDS ${source}
      COMMENT "Copying Fonts/${name} (${package})"
      VERBATIM)
    list(APPEND FONT_OUTPUTS ${FONT_OUTPUT_DIR}/${name})
    list(APPEND FONT_NAMES ${name})
    list(APPEND FONT_PACKAGES ${package})
  endforeach()

  list(REMOVE_DUPLICATES FONT_PACKAGES)
  foreach(package IN LISTS FONT_PACKAGES)
    font_require(licence copyright /usr/share/doc/${package} ${package})
    add_custom_command(OUTPUT ${FONT_OUTPUT_DIR}/LICENSES/${package}.txt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_OUTPUT_DIR}/LICENSES
      COMMAND ${CMAKE_COMMAND} -E copy ${licence} ${FONT_OUTPUT_DIR}/LICENSES/${package}.txt
      DEPENDS ${licence}
      COMMENT "Copying Fonts/LICENSES/${package}.txt"
      VERBATIM)
    list(APPEND FONT_OUTPUTS ${FONT_OUTPUT_DIR}/LICENSES/${package}.txt)
  endforeach()

  # --- fonts.json must name only the files copied above, and its CJK face indices must
  # pick the right region in both collections (a package update could reorder them).
  file(READ ${FONT_MANIFEST} font_manifest)
  set(font_referenced "")
  foreach(key default defaultBold)
    string(JSON value ERROR_VARIABLE json_error GET "${font_manifest}" ${key})
    if(json_error)
      message(FATAL_ERROR "${FONT_MANIFEST}: ${json_error}")
    endif()
    list(APPEND font_referenced ${value})
  endforeach()
  string(JSON name_count ERROR_VARIABLE json_error LENGTH "${font_manifest}" names)
  if(json_error)
    message(FATAL_ERROR "${FONT_MANIFEST}: ${json_error}")
  endif()
  math(EXPR last "${name_count} - 1")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${font_manifest}" names ${i})
    string(JSON value GET "${font_manifest}" names ${key})
    list(APPEND font_referenced ${value})
  endforeach()

  find_program(FONT_FC_SCAN fc-scan)
  if(NOT FONT_FC_SCAN)
    message(FATAL_ERROR "fc-scan not found: checking the CJK faces needs the Debian package fontconfig")
  endif()
  font_faces(cjk_regular_faces ${FONT_CJK_REGULAR})
  font_faces(cjk_bold_faces ${FONT_CJK_BOLD})
  set(FONT_CJK_REGION_ja JP)
  set(FONT_CJK_REGION_ko KR)
  set(FONT_CJK_REGION_zh_cn SC)
  set(FONT_CJK_REGION_zh_tw TC)

  string(JSON fallback_count ERROR_VARIABLE json_error LENGTH "${font_manifest}" fallbacks)
  if(json_error)
    message(FATAL_ERROR "${FONT_MANIFEST}: ${json_error}")
  endif()
  math(EXPR last "${fallback_count} - 1")
  foreach(i RANGE ${last})
    string(JSON type TYPE "${font_manifest}" fallbacks ${i})
    if(type STREQUAL "STRING")
      string(JSON value GET "${font_manifest}" fallbacks ${i})
      list(APPEND font_referenced ${value})
      continue()
    endif()
    string(JSON value GET "${font_manifest}" fallbacks ${i} file)
    list(APPEND font_referenced ${value})
    string(JSON language_count LENGTH "${font_manifest}" fallbacks ${i} faceByLanguage)
    math(EXPR last_language "${language_count} - 1")
    foreach(j RANGE ${last_language})
      string(JSON language MEMBER "${font_manifest}" fallbacks ${i} faceByLanguage ${j})
      string(JSON face GET "${font_manifest}" fallbacks ${i} faceByLanguage ${language})
      set(region "${FONT_CJK_REGION_${language}}")
      if(NOT region OR NOT value STREQUAL "NotoSansCJK-Regular.ttc")
        message(FATAL_ERROR "${FONT_MANIFEST}: no known face for language ${language} in ${value}")
      endif()
      foreach(faces IN ITEMS "${cjk_regular_faces}" "${cjk_bold_faces}")
        if(NOT faces MATCHES "(^|\n)${face}:Noto Sans CJK ${region}\n")
          message(FATAL_ERROR "${FONT_MANIFEST}: face ${face} of the CJK collection is not Noto Sans CJK ${region}"
            " (language ${language}); see fc-scan --format \"%{index}:%{family[0]}\\n\" ${FONT_CJK_REGULAR}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  foreach(value IN LISTS font_referenced)
    if(NOT value IN_LIST FONT_NAMES)
      message(FATAL_ERROR "${FONT_MANIFEST} names ${value}, which the build does not copy")
    endif()
  endforeach()

  add_custom_command(OUTPUT ${FONT_OUTPUT_DIR}/fonts.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_OUTPUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${FONT_MANIFEST} ${FONT_OUTPUT_DIR}/fonts.json
    DEPENDS ${FONT_MANIFEST}
    COMMENT "Copying Fonts/fonts.json"
    VERBATIM)
  list(APPEND FONT_OUTPUTS ${FONT_OUTPUT_DIR}/fonts.json)

  add_custom_target(fonts DEPENDS ${FONT_OUTPUTS})
  add_dependencies(resources fonts)
endfunction()

add_font_rules()
