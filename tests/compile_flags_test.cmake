# SPDX-License-Identifier: GPL-3.0-or-later
# The timed and stress code is compiled with the project's fixed flags
# whatever a distribution passes, everything else is hardened.
#
# cmake -DSOURCE=<tree> -DSCRATCH=<folder> -DGENERATOR=<gen> -DBUILD_APP=ON|OFF -P compile_flags_test.cmake
#
# Configures the tree (nothing is compiled) as a distribution would, with
# CXXFLAGS in the environment, and reads every compile line from
# compile_commands.json. A line is judged as GCC reads it: the last -O, the
# last stack protector switch, the last -fPIC/-fPIE, and _FORTIFY_SOURCE
# after every -D and -U in order.

foreach(var SOURCE SCRATCH GENERATOR BUILD_APP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "compile_flags_test: -D${var}=... missing")
  endif()
endforeach()

set(failures 0)
macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# What GCC makes of one compile line: sets opt, protector, fortify, pic,
# cet and distribution (ON when the distribution's marker flag is there).
function(effective_flags command marker)
  separate_arguments(words UNIX_COMMAND "${command}")
  set(opt 0)
  set(protector none)
  set(fortify undefined)
  set(pic none)
  set(cet default)
  set(distribution OFF)
  foreach(word IN LISTS words)
    if(word MATCHES "^-O(.*)$")
      set(opt "${CMAKE_MATCH_1}")
    elseif(word MATCHES "^-fstack-protector(-strong|-all)?$")
      set(protector "on${CMAKE_MATCH_1}")
    elseif(word STREQUAL "-fno-stack-protector")
      set(protector none)
    elseif(word MATCHES "^-D_FORTIFY_SOURCE=([0-9]+)$")
      set(fortify "${CMAKE_MATCH_1}")
    elseif(word STREQUAL "-U_FORTIFY_SOURCE")
      set(fortify undefined)
    elseif(word MATCHES "^-f(PIC|PIE|pic|pie|no-pic|no-pie)$")
      set(pic "${CMAKE_MATCH_1}")
    elseif(word MATCHES "^-fcf-protection(=.*)?$")
      set(cet "${word}")
    endif()
    if(word STREQUAL marker)
      set(distribution ON)
    endif()
  endforeach()
  foreach(var opt protector fortify pic cet distribution)
    set(${var} "${${var}}" PARENT_SCOPE)
  endforeach()
endfunction()

# One configuration: CXXFLAGS of a distribution (or none), a build type,
# and the marker flag that shows the distribution's flags on a line.
function(check_configuration name cxxflags build_type marker)
  set(dir "${SCRATCH}/${name}")
  file(REMOVE_RECURSE "${dir}")
  if(cxxflags STREQUAL "")
    set(env --unset=CXXFLAGS)
  else()
    set(env "CXXFLAGS=${cxxflags}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_CXX_COMPILER_LAUNCHER ${env}
            ${CMAKE_COMMAND} -S "${SOURCE}" -B "${dir}" -G "${GENERATOR}"
            -DCMAKE_BUILD_TYPE=${build_type} -DVELISTRA_BUILD_TESTS=OFF
            -DVELISTRA_BUILD_APP=${BUILD_APP}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    fail("${name}: configuring failed:\n${output}")
    return()
  endif()
  file(READ "${dir}/compile_commands.json" json)
  string(JSON count LENGTH "${json}")
  math(EXPR last "${count} - 1")
  set(kernels 0)
  set(others 0)
  foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    string(JSON command GET "${json}" ${i} command)
    file(RELATIVE_PATH relative "${SOURCE}" "${file}")
    effective_flags("${command}" "${marker}")
    set(where "${name}: ${relative}")
    if(relative MATCHES "^(bench|diag|sysinfo)/")
      math(EXPR kernels "${kernels} + 1")
      if(NOT opt STREQUAL "2")
        fail("${where}: compiled at -O${opt}, not the fixed -O2")
      endif()
      if(NOT protector STREQUAL "none")
        fail("${where}: stack protector ${protector} in a kernel")
      endif()
      if(NOT fortify MATCHES "^(undefined|0)$")
        fail("${where}: _FORTIFY_SOURCE=${fortify} in a kernel")
      endif()
      if(NOT pic STREQUAL "PIE")
        fail("${where}: -f${pic}, not the fixed -fPIE")
      endif()
      if(NOT cet STREQUAL "-fcf-protection=none")
        fail("${where}: ${cet}, not -fcf-protection=none")
      endif()
      if(distribution)
        fail("${where}: the distribution's ${marker} reached a kernel")
      endif()
    else()
      math(EXPR others "${others} + 1")
      if(NOT protector STREQUAL "on-strong")
        fail("${where}: stack protector ${protector}, not strong")
      endif()
      if(NOT fortify MATCHES "^[2-9]$")
        fail("${where}: _FORTIFY_SOURCE is ${fortify}, not 2 or more")
      endif()
      if(pic STREQUAL "none" OR pic MATCHES "^no-")
        fail("${where}: not position independent")
      endif()
      if(NOT "${marker}" STREQUAL "" AND NOT distribution)
        fail("${where}: the distribution's ${marker} was dropped")
      endif()
    endif()
  endforeach()
  # Both kinds must be there, or the checks above judged nothing.
  if(kernels EQUAL 0 OR others EQUAL 0)
    fail("${name}: ${kernels} kernel and ${others} other compile lines")
  endif()
  message(STATUS "${name}: ${kernels} kernel and ${others} other compile lines checked")
endfunction()

# Debian's way (build type None, the flags all in CXXFLAGS) with flags that
# would change the kernels; then a plain release build without any.
check_configuration(distribution
  "-g -O3 -march=native -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fcf-protection -fPIC"
  None -march=native)
check_configuration(plain "" Release "")

if(failures GREATER 0)
  message(FATAL_ERROR "compile_flags_test: ${failures} problem(s)")
endif()
