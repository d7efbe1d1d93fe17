# Options shared by every program: wide-text Win32, static runtime, warnings.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
# Programs may bring no runtime DLL of their own: link everything statically.
add_link_options(-static -static-libgcc -static-libstdc++)

# qs_gui_program(target sources...): a wide-entry GUI program.
function(qs_gui_program target)
  add_executable(${target} WIN32 ${ARGN})
  target_link_options(${target} PRIVATE -mwindows -municode)
endfunction()

# Programs are built for release without their symbols, which would double setup.exe's size;
# -DQS_KEEP_SYMBOLS=ON keeps them for a debugging build.
option(QS_KEEP_SYMBOLS "Keep symbols in the built programs and libraries" OFF)
if(NOT QS_KEEP_SYMBOLS)
  add_link_options(-s)
endif()
