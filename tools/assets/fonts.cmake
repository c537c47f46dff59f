# Fonts: cut from Debian's font packages down to the glyphs the app's texts need
# (fonttools' subsetter), into the resource folder's Fonts/, with their licence texts
# and assets/fonts/fonts.json, which tells the text engine the file behind each font
# name and where to look for the glyphs a font lacks. Texts made at run time that a
# cut font lacks fall back to the system's fonts (engine/platform/system_fonts).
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
  "NotoSansCJK-Regular.ttc|NotoSansCJK-Regular.ttc|/usr/share/fonts/opentype/noto|fonts-noto-cjk")
# Fonts that also keep the whole Latin-1 and Latin Extended-A ranges: they draw the
# texts made at run time (numbers, sums, names). The others keep the table's glyphs.
set(FONT_LATIN_NAMES KGCorneroftheSky.ttf NotoSans-Regular.ttf NotoSans-Bold.ttf)
# The shipped fonts together must stay below this many bytes (a phone app's budget).
set(FONT_BUDGET_BYTES 3145728)

find_program(FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT FONT_PYTHON)
  message(FATAL_ERROR "/usr/bin/python3 not found: font subsetting needs the Debian package fonttools (scripts/install-deps)")
endif()
execute_process(COMMAND ${FONT_PYTHON} -c "import fontTools.subset" RESULT_VARIABLE font_tools_missing OUTPUT_QUIET ERROR_QUIET)
if(font_tools_missing)
  message(FATAL_ERROR "fontTools not importable by ${FONT_PYTHON}: install the Debian package fonttools (scripts/install-deps)")
endif()

# Every text of the string table, one file, for the subsetter.
add_executable(string_texts ${CMAKE_CURRENT_LIST_DIR}/string_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../app/localisation/translation_config.cpp)
target_include_directories(string_texts PRIVATE ${PROJECT_SOURCE_DIR})
set(FONT_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/font_texts.txt)
add_custom_command(OUTPUT ${FONT_TEXTS}
  COMMAND string_texts ${FONT_TEXTS}
  DEPENDS string_texts
  COMMENT "Collecting the string table's texts for the fonts"
  VERBATIM)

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
    endif()
    set(latin "")
    if(name IN_LIST FONT_LATIN_NAMES)
      set(latin --latin)
    endif()
    set(depends "")
    if(name STREQUAL "NotoSansArabic-Regular.ttf")
      # Arabic sentences carry Latin names; the Latin glyphs come from Noto Sans.
      font_require(latin_source NotoSans-Regular.ttf /usr/share/fonts/truetype/noto fonts-noto-core)
      list(APPEND latin --merge-latin ${latin_source})
      set(depends ${latin_source})
    endif()
    if(name STREQUAL "NotoSansCJK-Regular.ttc")
      # Faces 0-3 (JP, KR, SC, TC) are the ones fonts.json picks by language.
      list(APPEND latin --faces 4)
    endif()
    add_custom_command(OUTPUT ${FONT_OUTPUT_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_OUTPUT_DIR}
      COMMAND ${FONT_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/subset_font.py ${FONT_TEXTS} ${source} ${FONT_OUTPUT_DIR}/${name} ${latin}
      DEPENDS ${source} ${depends} ${FONT_TEXTS} ${CMAKE_CURRENT_LIST_DIR}/subset_font.py
      COMMENT "Subsetting Fonts/${name} (${package})"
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
      # The subset collection keeps the faces in their order, so the source's indices hold.
      if(NOT cjk_regular_faces MATCHES "(^|\n)${face}:Noto Sans CJK ${region}\n")
        message(FATAL_ERROR "${FONT_MANIFEST}: face ${face} of the CJK collection is not Noto Sans CJK ${region}"
          " (language ${language}); see fc-scan --format \"%{index}:%{family[0]}\\n\" ${FONT_CJK_REGULAR}")
      endif()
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

  # Runs on every build, so the log always shows what the fonts cost.
  set(font_files "")
  foreach(name IN LISTS FONT_NAMES)
    list(APPEND font_files ${FONT_OUTPUT_DIR}/${name})
  endforeach()
  add_custom_target(fonts_size ALL
    COMMAND ${CMAKE_COMMAND} -DBUDGET=${FONT_BUDGET_BYTES} "-DFILES=${font_files}"
      -P ${CMAKE_CURRENT_LIST_DIR}/fonts_size.cmake
    DEPENDS fonts
    VERBATIM)
  add_dependencies(resources fonts_size)
endfunction()

add_font_rules()
