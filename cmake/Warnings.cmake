# Warnings as errors on our own code only (not on system headers).
function(unearth_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)
  # The fuzz build is another compiler's look at the same code: its warnings inform, not stop.
  if(UNEARTH_FUZZ)
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
  # GCC 12 at -O3 reports -Wrestrict inside libstdc++'s own string code (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  # libc++ 13 (the browser toolchain) has coroutines only in std::experimental, which clang
  # 14 calls deprecated; platform/Coroutine.h is the one place that picks them.
  if(EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -Wno-deprecated-experimental-coroutine)
  endif()
endfunction()
