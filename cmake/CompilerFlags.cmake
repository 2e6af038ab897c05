# SPDX-License-Identifier: GPL-3.0-or-later
# Two kinds of code, two kinds of flags.
#
# The timed and stress code (the libraries in sysinfo/, bench/ and diag/) is
# what the scores measure: the instructions it executes must be the same on
# every machine and in every distribution's build, or two scores of the same
# processor would not compare. It is compiled with the project's own fixed
# flags (VELISTRA_KERNEL_FLAGS), whatever a distribution passes in CFLAGS,
# CXXFLAGS or CMAKE_CXX_FLAGS and whatever its compiler turns on by itself.
#
# Everything else (the platform layer, result files, both front ends, the
# tools) is hardened: stack protector, fortified glibc calls, position
# independent executables, full RELRO with immediate binding. A
# distribution's own flags are added to it as usual.
#
# How the kernels escape the distribution's flags: CMake puts
# CMAKE_CXX_FLAGS (which the CXXFLAGS environment variable initialises) on
# every compile line, and no target property can take it off again. But
# CMake reads that variable per directory, at the end of the directory's
# CMakeLists.txt, so velistra_kernel_directory() adds the kernels' folders
# from a function scope where it is empty: their targets never see the
# distribution's flags, all other targets keep them. It then appends the
# fixed flags last to every target of those folders, where they win over
# what came before on the line: our own hardening (added to every directory
# below) and the defaults that some distributions build into the compiler
# (Ubuntu's GCC turns on the stack protector, _FORTIFY_SOURCE, stack clash
# protection and CET by itself), which no variable can remove. A custom
# compile rule would do the same with far more to maintain (dependency
# scanning, include paths, sanitizer builds).
include_guard(GLOBAL)

# -O2 and no vectorisation: the kernels run element by element as written,
# on the baseline instruction set. -fPIE: position independent like the
# executables they end up in, without the interposable calls that -fPIC
# (which CMake gives static libraries) would keep out of inlining. No stack
# protector, fortification, stack clash probes or CET landing pads: each
# adds instructions to the timed loops that one build has and another has
# not. Little goes unguarded by that: the fixed buffers in these libraries
# hold the program's own figures (numbers formatted with snprintf, CPUID's
# vendor bytes), the one file they read (a sysfs cache entry) is read into a
# std::string, and everything else the program reads from the system goes
# through the platform layer, which is hardened.
set(VELISTRA_KERNEL_FLAGS
  -O2 -fno-tree-vectorize -fno-fast-math -fPIE
  -fno-stack-protector -fno-stack-clash-protection -fcf-protection=none
  -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=0)

option(VELISTRA_HARDENING
  "Harden everything but the timed kernels (stack protector, _FORTIFY_SOURCE=2, PIE, full RELRO)" ON)

if(VELISTRA_HARDENING)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong)
  # glibc fortifies only optimised code and warns at -O0; the Debug builds
  # (the sanitizer presets) leave it to the sanitizers. A level that the
  # distribution's flags already choose (Ubuntu's 3, say) is kept.
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(-Wl,-z,relro,-z,now)
endif()

# add_subdirectory(<dir>) for a folder of timed or stress code: its targets
# are compiled without the distribution's flags and with the fixed flags
# last. The build types' own flags are dropped too (RelWithDebInfo's
# -DNDEBUG would switch the engine's asserts off), except Debug's, which
# the sanitizer presets set.
function(velistra_kernel_directory dir)
  set(CMAKE_CXX_FLAGS "")
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_CXX_FLAGS_${config} "")
  endforeach()
  add_subdirectory(${dir})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} PRIVATE ${VELISTRA_KERNEL_FLAGS})
    endif()
  endforeach()
endfunction()
