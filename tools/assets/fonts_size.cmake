# Prints the total size of the shipped fonts and fails above the budget.
# cmake -DBUDGET=bytes -DFILES="a;b;c" -P fonts_size.cmake
set(total 0)
set(lines "")
foreach(file IN LISTS FILES)
  file(SIZE ${file} size)
  math(EXPR total "${total} + ${size}")
  get_filename_component(name ${file} NAME)
  string(APPEND lines "  ${name}: ${size} bytes\n")
endforeach()
math(EXPR kib "${total} / 1024")
math(EXPR budget_kib "${BUDGET} / 1024")
message(STATUS "Fonts in the resource folder: ${total} bytes (${kib} KiB, budget ${budget_kib} KiB)\n${lines}")
if(total GREATER BUDGET)
  message(FATAL_ERROR "The fonts take ${total} bytes, more than the budget of ${BUDGET}: "
    "a text with many new characters? See tools/assets/fonts.cmake")
endif()
