# qs_layer(NAME USES LAYERS... [CROSSING LAYERS...] [SYSTEM LIBRARIES...] SOURCES FILES...): one layer of the setup
# as a static library of the folder's FILES. It links the layers below it that it USES (and through them theirs)
# and the system import libraries it calls. CROSSING names layers it still reaches although they are not below it:
# each such link matches an entry of scripts/include-exceptions and goes with it.
function(qs_layer name)
  cmake_parse_arguments(L "" "" "USES;CROSSING;SYSTEM;SOURCES" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_USES} ${L_CROSSING} ${L_SYSTEM})
  # Crossing links make cycles of static libraries; the linker is given each cycle often enough to close it.
  if(L_CROSSING)
    set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  endif()
  # No exception crosses our code: operations report success with their result. Built for size: the setup waits on
  # the disk and the user, not on its own code.
  target_compile_options(${name} PRIVATE -fno-exceptions -Os)
endfunction()
