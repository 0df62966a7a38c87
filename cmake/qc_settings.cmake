# Compile settings shared by the suite, the fuzz targets and the measuring
# tools: the language level, the arithmetic the verdicts depend on, the
# warnings on our own code, the sanitizers of the checking builds, and how a
# console program links its C++ runtime.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# Plain IEEE double arithmetic, rounded at every step: no contraction into
# fused multiply-add, no fast-math. The verdicts depend on the last bit.
add_compile_options(-ffp-contract=off -fno-fast-math)

# The sanitizers of the checking builds (the suite with QC_SANITIZE, the fuzz
# targets): a finding ends the run, and frame pointers keep the stacks of
# their reports whole.
set(QC_SANITIZERS address,undefined)
set(QC_SANITIZER_OPTIONS -fno-sanitize-recover=all -fno-omit-frame-pointer)

# Warnings are always on. They stop the build only where asked (the test
# command and CI): a compiler's false alarm, such as g++ 12's -Wrestrict
# inside the standard library at -O3, must not break a user's build.
option(QC_WERROR "Treat warnings as errors" OFF)

# The warnings for our own code only.
function(qc_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(QC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The C++ runtime linked into a console program (and into the measuring
# tool's stand-in for one): a run starts without loading and binding it, a
# good part of the cost of a short run. The C library stays shared, so the
# clock can still be frozen by preloading. The sanitizers need the shared
# runtime.
function(qc_static_cxx_runtime target)
  if(NOT QC_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
