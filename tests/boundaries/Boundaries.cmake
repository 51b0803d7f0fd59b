# Builds each probe of Probes.cmake and checks that it compiles where the table says the target
# sees the header, and fails for want of that very header where it says the target is blind.
# Then checks that no source reaches into a room's include folder by path, which the project
# root (an include directory of the tests) would otherwise let through.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DHC_WIN32=ON|OFF -P Boundaries.cmake
cmake_policy(VERSION 3.25)
set(failures "")

# The table, read three times: the probes of each kind gathered, the blind ones that failed as
# they must found, and each probe judged.
set(sees_probes "")
set(blind_probes "")
function(hc_probe name expect lib header)
  set(${expect}_probes ${${expect}_probes} ${name} PARENT_SCOPE)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/Probes.cmake)

# build_probes(OUT RESULT NAME...): builds the probes named in one call that goes on past a
# failure (the builds are Ninja's), their output in OUT and the build's status in RESULT.
function(build_probes out_var result_var)
  list(TRANSFORM ARGN PREPEND probe_)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${ARGN} -- -k 0
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${result_var} ${result} PARENT_SCOPE)
endfunction()

# Every probe that must compile, in one build, and every one that must not, in another: the blind
# ones each fail on their own source's line that includes the header, and the message names it.
# Only a probe whose result is not the table's is built again alone, for its own message.
build_probes(sees_out sees_result ${sees_probes})
build_probes(blind_out blind_result ${blind_probes})
set(settled "")
if(sees_result EQUAL 0)
  list(APPEND settled ${sees_probes})
endif()
function(hc_probe name expect lib header)
  if(expect STREQUAL "blind")
    string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" h "${header}")
    set(where "probe_${name}\\.cpp:[0-9]+:[0-9]+: fatal error: ")
    if(blind_out MATCHES "${where}(${h}: No such file or directory|'${h}' file not found)")
      set(settled ${settled} ${name} PARENT_SCOPE)
    endif()
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/Probes.cmake)

function(hc_probe name expect lib header)
  if(NOT name IN_LIST settled)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target probe_${name}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expect STREQUAL "sees")
      if(NOT result EQUAL 0)
        set(failure "probe_${name}: a target linking ${lib} should see ${header}, but:\n${out}")
      endif()
    elseif(result EQUAL 0)
      set(failure "probe_${name}: ${header} compiled in a target linking only ${lib}")
    else()
      # g++ says "NAME: No such file or directory", clang "'NAME' file not found".
      string(FIND "${out}" "${header}: No such file or directory" at_gcc)
      string(FIND "${out}" "'${header}' file not found" at_clang)
      if(at_gcc EQUAL -1 AND at_clang EQUAL -1)
        set(failure "probe_${name}: failed, but not for want of ${header}:\n${out}")
      endif()
    endif()
  endif()
  if(DEFINED failure)
    message("FAILED ${failure}")
    set(failures "${failures};${name}" PARENT_SCOPE)
  else()
    message("ok     probe_${name}: ${lib} ${expect} ${header}")
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/Probes.cmake)

# The sources, tests and helpers of the tree, without build folders and installed packages.
file(GLOB tops LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(sources "")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY ${SOURCE_DIR}/${top} AND NOT top MATCHES "^(build|\\.)")
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.cpp)
    list(FILTER found EXCLUDE REGEX "/node_modules/")
    list(APPEND sources ${found})
  endif()
endforeach()
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*include/")
  foreach(line IN LISTS lines)
    message("FAILED ${source} names a room's include folder: ${line}")
    list(APPEND failures ${source})
  endforeach()
endforeach()

list(REMOVE_ITEM failures "")
if(failures)
  message(FATAL_ERROR "room boundaries broken: ${failures}")
endif()
