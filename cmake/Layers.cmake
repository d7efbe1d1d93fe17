# qs_layer(NAME USES LAYERS... [SYSTEM LIBRARIES...] SOURCES FILES...): one layer of the setup as a static library
# of the folder's FILES. It links the layers below it that it USES (and through them theirs) and the system import
# libraries it calls; scripts/check-includes fails on a link to a layer that is not below it.
function(qs_layer name)
  cmake_parse_arguments(L "" "" "USES;SYSTEM;SOURCES" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_USES} ${L_SYSTEM})
  # No exception crosses our code: operations report success with their result. Built for size: the setup waits on
  # the disk and the user, not on its own code.
  target_compile_options(${name} PRIVATE -fno-exceptions -Os)
endfunction()
