# Shared build settings: warnings, output folders and the test helpers every subsystem uses.

# Warnings are errors through the presets (CMAKE_COMPILE_WARNING_AS_ERROR), so a newer compiler's
# new warnings can be let through with --compile-no-warning-as-error.
set(HC_WARNINGS -Wall -Wextra -Wshadow)

# Code that only tests run (the tests, their helpers and fixtures under tests/, and GoogleTest) is
# compiled without optimisation, and with debug information only in a Debug build, where the
# sanitizers' reports name its lines: it is most of what the test command compiles, and at the
# product's -O2 or -O3 it takes more than twice as long. The product's own code keeps the flags
# of its build type.
set(HC_TEST_CODE_OPTIONS -O0 $<$<NOT:$<CONFIG:Debug>>:-g0>)

# The warnings are for our own code, not for GoogleTest's, which the top level adds after this
# file.
function(hc_third_party_warnings)
  foreach(target gtest gtest_main gmock gmock_main)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
      target_compile_options(${target} PRIVATE ${HC_TEST_CODE_OPTIONS})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL hc_third_party_warnings)

# GoogleTest's header, precompiled once per build for every test executable: parsing it is most
# of what a small test source costs. Made on the first test's call, with the same options and
# definitions the tests have (a header that does not match is refused rather than silently
# parsed again: by g++ through -Winvalid-pch with warnings as errors, by clang itself).
function(hc_test_pch target)
  if(NOT TARGET hc_test_pch)
    set(source ${CMAKE_BINARY_DIR}/hc_test_pch.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The precompiled header's own source: nothing but the header.\n")
    endif()
    add_library(hc_test_pch OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(hc_test_pch PRIVATE GTest::gtest)
    target_compile_options(hc_test_pch PRIVATE ${HC_TEST_CODE_OPTIONS})
    hc_defaults(hc_test_pch)
    target_precompile_headers(hc_test_pch PRIVATE <gtest/gtest.h> <string> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM hc_test_pch)
endfunction()

# The Windows build's width: 64 for x86_64, 32 for i686 (and for the native build's purposes).
# The Wine prefix its tests need goes in the cache, where scripts/wine-env reads it.
if(HC_WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(HC_WIN_BITS 64)
  set(HC_WINEARCH win64 CACHE INTERNAL "")
else()
  set(HC_WIN_BITS 32)
  set(HC_WINEARCH win32 CACHE INTERNAL "")
endif()
# The other width's build, whose hllapi-host.exe ships beside ours for libraries of that width
# (runner/). By default the sibling build folder: build/win32 and build/win64 name each other,
# as do build/NAME-win32 and build/NAME-win64; empty for none.
if(HC_WIN32)
  math(EXPR HC_OTHER_BITS "96 - ${HC_WIN_BITS}")
  get_filename_component(hc_build_name "${CMAKE_BINARY_DIR}" NAME)
  get_filename_component(hc_build_parent "${CMAKE_BINARY_DIR}" DIRECTORY)
  set(hc_other_bin "")
  if(hc_build_name MATCHES "win${HC_WIN_BITS}$")
    string(REGEX REPLACE "win${HC_WIN_BITS}$" "win${HC_OTHER_BITS}" hc_other_name "${hc_build_name}")
    set(hc_other_bin "${hc_build_parent}/${hc_other_name}/bin")
  endif()
  set(HC_OTHER_WIDTH_BIN "${hc_other_bin}" CACHE PATH
      "bin folder of the other width's build, whose host ships beside this build's")
endif()
# g++ 12 for Windows at -O3 (both widths) reports overlapping copies inside std::string's inlined
# operator+ of a literal and a string, where none can happen; its -Wrestrict is off there rather
# than worked around in the code.
if(HC_WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND HC_WARNINGS -Wno-restrict)
endif()

# The console exe and every emulator library land in one folder, so the console finds the
# simulated session's whllapi.dll by the normal library search (the application folder).
set(HC_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(HC_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Private Wine prefix the Win32 tests run in")

# What every Win32 source, and so every _win header, is compiled with.
set(HC_WIN32_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
    WINVER=0x0601)

function(hc_defaults target)
  target_compile_options(${target} PRIVATE ${HC_WARNINGS})
  if(HC_WIN32)
    target_compile_definitions(${target} PRIVATE ${HC_WIN32_DEFINITIONS})
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# The library's PUBLIC header sets, each header compiled on its own with only what the library
# passes on (below). CMake makes the target that compiles them as it generates, so no option can
# be set on it; it takes what the library passes on, and to it alone the library passes on our
# warnings (warnings are errors there too) and neither optimisation nor debug information, which
# change nothing of what a header sees or whether it compiles: the check costs the parsing alone,
# whatever the build type's flags (at -O2 -g, a fifth less; at the presets' -O2 -g1 and the
# Windows builds' -O2 about the same).
function(hc_check_headers target)
  set_target_properties(${target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
  set(check ${target}_verify_interface_header_sets)
  target_compile_options(${target} INTERFACE
    "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,${check}>:${HC_WARNINGS};-O0;-g0>")
endfunction()

# Each room's headers sit in its include folder, <room>/include/<room>/Name.h, so a header is
# named `#include "room/Name.h"` wherever it is used, and that folder is an include directory of
# the room's library alone (a second library in a room has a folder of its own, as the host's
# client has in host/client/include/). A target sees a room's headers only by linking its
# library; a library links a room PUBLIC where its own headers include that room's, PRIVATE
# where only its sources do, and passes on only the PUBLIC ones. Nothing is made in the build
# tree for this, so it holds the same on every host; tests/boundaries checks it.
#
# The headers of an include folder are the target's PUBLIC header sets, and each is compiled on
# its own, with only what the target passes on to its users (the all_verify_interface_header_sets
# target, which tests/boundaries builds): a header that needs a room its library links PRIVATE,
# or that leans on what its includer happened to include first, fails there. The portable
# headers are checked by the native build; the _win headers, which are the Win32 build's only as
# the _win sources are, by the Win32 build.
function(hc_headers target folder)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${folder}/*.h)
  set(win32_headers ${headers})
  list(FILTER headers EXCLUDE REGEX "_win\\.h$")
  list(FILTER win32_headers INCLUDE REGEX "_win\\.h$")
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${folder} FILES ${headers})
  hc_check_headers(${target})
  if(HC_WIN32)
    target_sources(${target} PUBLIC
      FILE_SET win32_headers TYPE HEADERS BASE_DIRS ${folder} FILES ${win32_headers})
    set_target_properties(${target} PROPERTIES INTERFACE_HEADER_SETS_TO_VERIFY win32_headers)
    target_compile_definitions(${target} INTERFACE ${HC_WIN32_DEFINITIONS})
  endif()
endfunction()

# Tests, benchmarks and fuzzers name their own helpers from the project root
# (`#include "tests/native/support/Fakes.h"`), so tests/, bench/ and fuzz/ (and the shared fakes'
# folder) have the root as an include directory of their own targets. It opens no room: from the
# root a room's header is <room>/include/<room>/Name.h, never <room>/Name.h.

# A portable core library:
#   hc_core_library(name SOURCES ... WIN32_SOURCES ... LIBS ... PRIVATE_LIBS ...
#                   WIN32_LIBS ... WIN32_PRIVATE_LIBS ...)
# LIBS are the libraries whose headers its own headers include: whoever links it sees them too.
# PRIVATE_LIBS are what only its sources use: linked, but their headers stay out of its users'
# sight. The WIN32_ lists are the same for the Win32 build.
function(hc_core_library name)
  cmake_parse_arguments(A "" ""
    "SOURCES;WIN32_SOURCES;LIBS;PRIVATE_LIBS;WIN32_LIBS;WIN32_PRIVATE_LIBS" ${ARGN})
  set(sources ${A_SOURCES})
  if(HC_WIN32)
    list(APPEND sources ${A_WIN32_SOURCES})
  endif()
  add_library(${name} STATIC ${sources})
  hc_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  if(HC_WIN32)
    target_link_libraries(${name} PUBLIC ${A_WIN32_LIBS} PRIVATE ${A_WIN32_PRIVATE_LIBS})
  endif()
  hc_defaults(${name})
endfunction()

# A native test executable, one ctest entry per test case; every one has the shared fakes.
function(hc_native_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(HC_WIN32)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} hc_native_test_support GTest::gtest_main)
  hc_defaults(${name})
  hc_test_pch(${name})
  set_property(GLOBAL APPEND PROPERTY HC_NATIVE_TESTS ${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# The long Wine tests, each with its seconds on two cores when they run one at a time in the
# 32-bit build (rough figures from one run, ctest's own times). ctest starts the tests of the
# highest COST first; with no times of its own from an earlier run, as in a fresh clone, it
# would start them in the order they are defined, and a long one started last would run on
# alone after the others. Only the order the figures give matters, not the figures themselves.
set(HC_WINE_TEST_SECONDS
  library_fault_e2e_tests=28 runner_win32_tests=21 robustness_e2e_tests=20 script_emit_cpp=18
  console_e2e_tests=18 host_win32_tests=17 trace_win32_tests=10)

# What a test that runs under Wine is given: the build's prefix, and one Wine lane of those the
# test command prepares (scripts/wine-env), so tests run side by side each in a prefix and a
# display of its own, the long ones first (HC_WINE_TEST_SECONDS). Without the lanes' resource
# file ctest leaves RESOURCE_GROUPS aside and runs them one at a time in the one prefix, as the
# win32 and win64 test presets say.
function(hc_wine_test name)
  set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS wine:1
    ENVIRONMENT "WINEPREFIX=${HC_WINEPREFIX};WINEARCH=${HC_WINEARCH};WINEDEBUG=-all")
  foreach(entry IN LISTS HC_WINE_TEST_SECONDS)
    if(entry MATCHES "^${name}=(.+)$")
      set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(ARGN)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${ARGN})
  endif()
endfunction()

# A Win32 test executable run under Wine, one ctest entry per executable (each Wine start costs
# a fraction of a second). Each gets its own folder, which is its application folder for the
# library search, so a fixture copied there is seen by that test alone.
function(hc_win32_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT HC_WIN32)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest_main user32 gdi32)
  hc_defaults(${name})
  hc_test_pch(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  hc_wine_test(${name} HC_BIN_DIR=${HC_BIN_DIR})
  if(HC_WIN_BITS EQUAL 64 AND name IN_LIST HC_WIN64_TIER)
    set_tests_properties(${name} PROPERTIES LABELS win64)
  endif()
endfunction()

# The Win32 tests that the test command also runs from the 64-bit build, under 64-bit Wine
# (ctest -L win64): the simulated session and the binding through the real loader, the
# console's typical session on the simulated session from outside, the library host and
# hllapi-run (the sample scripts through a 64-bit host, and both runners on libraries of both
# widths), the trace and its round trip, the console beside a 32-bit library, and the conformance
# suite and --compare on libraries of both widths, and a program linked to all nine entry points.
set(HC_WIN64_TIER sim_win32_tests hllapi_win32_tests sim_session_e2e_tests
    host_win32_tests runner_win32_tests trace_win32_tests console_width_e2e_tests
    conformance_win32_tests extensions_win32_tests)

# What the test command builds for a tier that runs only tests: hc_native_tests, every native
# test executable (for the sanitizer build); hc_win64_tier, the win64 tier's tests and what they
# need (each names its programs and libraries with add_dependencies).
function(hc_test_targets)
  get_property(native GLOBAL PROPERTY HC_NATIVE_TESTS)
  if(native)
    add_custom_target(hc_native_tests DEPENDS ${native})
  endif()
  if(HC_WIN_BITS EQUAL 64)
    add_custom_target(hc_win64_tier DEPENDS ${HC_WIN64_TIER})
  endif()
endfunction()
cmake_language(DEFER CALL hc_test_targets)

# The export list of a .def file for this width. The .def files name the i686 stdcall symbols
# (WinHLLAPI = WinHLLAPI@16); x86_64 has one calling convention and undecorated names, so the
# 64-bit build exports the same names from a copy without the decorated right-hand sides.
function(hc_def_for_width def out_var)
  if(NOT def OR NOT HC_WIN_BITS EQUAL 64)
    set(${out_var} "${def}" PARENT_SCOPE)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${def}")
  file(READ "${def}" text)
  string(REGEX REPLACE "[ \t]*=[ \t]*[A-Za-z_][A-Za-z0-9_]*@[0-9]+" "" text "${text}")
  get_filename_component(name "${def}" NAME)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/def64/${name}")
  set(old "")
  if(EXISTS "${out}")
    file(READ "${out}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${out}" "${text}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# An emulator library (whllapi.dll) exporting the undecorated __stdcall WinHLLAPI through a .def
# file. OUTPUT_DIR chooses its folder; fixtures each get their own, since all are whllapi.dll.
function(hc_whllapi_dll target)
  cmake_parse_arguments(A "" "OUTPUT_DIR;DEF" "SOURCES;LIBS" ${ARGN})
  hc_def_for_width("${A_DEF}" def)
  add_library(${target} SHARED ${A_SOURCES} ${def})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  hc_defaults(${target})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME whllapi
    RUNTIME_OUTPUT_DIRECTORY ${A_OUTPUT_DIR} LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/implib/${target})
endfunction()
