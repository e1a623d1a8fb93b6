# Build helpers shared by every folder.
#
# The folder graph (TessmarlineFolders.cmake) says which folders each source
# folder may use. At the end of the configure step every target of the tree
# is checked against it, however it was made or linked: a library may link
# only libraries of folders its folder may use, a headless folder's targets
# may not reach Qt, and tests and programs may link only the folder they
# exercise and what that folder may use.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/TessmarlineGraph.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TessmarlineFolders.cmake)

# The folders with a directory of their own, from the bottom up.
tm_folder_dirs(TM_LAYERS)

# Target name of a source folder: raster/picture -> tm_raster_picture.
function(tm_target_name dir out)
  string(REPLACE "/" "_" name "${dir}")
  set(${out} "tm_${name}" PARENT_SCOPE)
endfunction()

function(tm_require_folder dir)
  get_property(folders GLOBAL PROPERTY TM_FOLDERS)
  if(NOT dir IN_LIST folders)
    message(FATAL_ERROR "${dir} is not a declared source folder (cmake/TessmarlineFolders.cmake)")
  endif()
endfunction()

# libFuzzer's coverage instrumentation of a target's files in a tree that
# builds the fuzz targets. The sanitizer runtimes define its hooks as no-ops,
# so the test programs link the same libraries unchanged.
function(tm_fuzz_coverage target)
  if(TM_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# A library's files compiled in batches of a few, each batch one
# translation unit (CMake's unity build), in the test tree's cold builds:
# most of a file's compile time went to the headers it shares with its
# neighbours. Off by default, so editing one file recompiles that file
# alone and the release tree builds as it always did. A batch must compile
# each of its files as it would alone: the check below (a compiler plugin,
# clang only) fails the compile where a file's code refers to something only
# a neighbour declares, uses a neighbour's macro or would see a neighbour's
# using-directive. Such a file is renamed apart or compiles on its own
# (tm_library_alone).
option(TM_UNITY_LIBS "Compile each library's files in batches" OFF)
set(TM_UNITY_LIB_BATCH 6 CACHE STRING "Library files per batch with TM_UNITY_LIBS")
if(TM_UNITY_LIBS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TM_UNITY_LIBS needs clang, whose plugin checks the batches")
  endif()
  string(REGEX MATCH "^[0-9]+" major "${CMAKE_CXX_COMPILER_VERSION}")
  set(include_dir /usr/lib/llvm-${major}/include)
  if(NOT EXISTS ${include_dir}/clang/AST/RecursiveASTVisitor.h)
    message(FATAL_ERROR "TM_UNITY_LIBS needs clang's headers in ${include_dir} (libclang-${major}-dev)")
  endif()
  set(source ${PROJECT_SOURCE_DIR}/tools/unity_check/unity_check.cpp)
  set(launcher "")
  if(CCACHE_PROGRAM)
    set(launcher ${CCACHE_PROGRAM})
  endif()
  set(TM_UNITY_CHECK ${PROJECT_BINARY_DIR}/tools/unity_check.so)
  # Built plain, without the tree's sanitizers: it runs inside the compiler.
  add_custom_command(OUTPUT ${TM_UNITY_CHECK}
    COMMAND ${launcher} ${CMAKE_CXX_COMPILER} -isystem ${include_dir} -std=c++17 -O1 -fPIC
      -fno-exceptions -fno-rtti -D_GNU_SOURCE -D__STDC_CONSTANT_MACROS -D__STDC_FORMAT_MACROS
      -D__STDC_LIMIT_MACROS -c ${source} -o ${TM_UNITY_CHECK}.o
    COMMAND ${CMAKE_CXX_COMPILER} -shared -o ${TM_UNITY_CHECK} ${TM_UNITY_CHECK}.o
    DEPENDS ${source}
    COMMENT "Building the batches' check")
  add_custom_target(tm_unity_check DEPENDS ${TM_UNITY_CHECK})
  # Every compiling target waits for it: some take a library's options over
  # (Qt's resource objects).
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tm_unity_check_first)
endif()
function(tm_unity_check_first)
  tm_directory_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "UTILITY" AND NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} tm_unity_check)
    endif()
  endforeach()
endfunction()

# tm_library_alone(<file>...): files of the library made in this folder that
# compile on their own, outside the batches (see TM_UNITY_LIBS).
function(tm_library_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tm_add_library(<folder> SOURCES ... [DEPS <folder>...] [LIBS <other targets>...])
function(tm_add_library dir)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  tm_require_folder(${dir})
  tm_target_name(${dir} target)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    tm_require_folder(${dep})
    tm_target_name(${dep} dep_target)
    target_link_libraries(${target} PUBLIC ${dep_target})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endif()
  tm_fuzz_coverage(${target})
  if(TM_UNITY_LIBS)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${TM_UNITY_LIB_BATCH})
    target_compile_options(${target} PRIVATE -fplugin=${TM_UNITY_CHECK})
  endif()
  set(headers "")
  if("Qt6::Widgets" IN_LIST ARG_LIBS)
    set(headers ${TM_PCH_QT_WIDGETS})
  endif()
  tm_precompiled_headers(${target} "${ARG_SOURCES}" ${headers})
endfunction()

# tm_test_program(<target>): a program the test run starts. The test tree
# builds only these (target test_programs) and what they depend on, not the
# benchmarks.
function(tm_test_program target)
  set_property(GLOBAL APPEND PROPERTY TM_TEST_PROGRAMS ${target})
endfunction()

# Precompiled headers in the clang trees (the test and fuzz trees): the
# standard headers, GoogleTest and Qt took most of a file's compile time
# there, parsed again for every file. Each target of three or more files
# parses its set once, shared with the targets compiled alike
# (tm_share_precompiled_headers); one of one or two files would spend more
# on the header than it saves. The g++ release tree keeps plain builds. ccache
# caches such files only with this sloppiness, and the header must leave
# its inputs' times out.
set(TM_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <functional> <map> <memory> <optional> <span> <string> <string_view> <system_error>
  <unordered_map> <utility> <vector>)
set(TM_PCH_QT_WIDGETS <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGridLayout>
  <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QVBoxLayout>)
function(tm_precompiled_headers name sources)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 3)
    return()
  endif()
  # Made once the tree is known (tm_share_precompiled_headers).
  set_property(TARGET ${name} PROPERTY TM_PCH_HEADERS ${TM_PCH_STD} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TM_PCH_TARGETS ${name})
  target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  if(CCACHE_PROGRAM)
    set_target_properties(${name} PROPERTIES
      CXX_COMPILER_LAUNCHER "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()

# tm_add_test(<name> SOURCES ... [DEPS <folder>...] [LIBS ...] [COST <n>])
# One executable per test folder keeps link time down; each gtest suite
# becomes a ctest test ("Suite.*") that runs its cases in one process, so a
# case that needs a fresh process (no application made yet, no global state
# set up) is the only case of its suite. TM_TEST_EACH_CASE=ON makes each
# case a ctest test of its own instead, which shows a case that depends on
# an earlier one. COST puts an executable of long cases first in a parallel
# run before ctest has timed them (a fresh tree).
option(TM_TEST_EACH_CASE "One ctest test and process per gtest case instead of per suite" OFF)
# A test program's files compiled in batches of a few, each batch one
# translation unit: a test file's own code compiles fast at -O0, so most of
# its time went to the project headers it shares with its neighbours. The
# test tree that tools/setup.sh makes turns this on for its cold builds;
# while editing one test file, -DTM_UNITY_TESTS=OFF on that tree compiles it
# alone instead of with its whole batch. The files of a batch share one
# anonymous namespace, so their helpers need names of their own
# (tm_tests_alone below).
option(TM_UNITY_TESTS "Compile each test program's files in batches" OFF)
set(TM_UNITY_TEST_BATCH 6 CACHE STRING "Test files per batch with TM_UNITY_TESTS")
function(tm_add_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;DEPS;LIBS" ${ARGN})
  set(cost "")
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  tm_test_program(${name})
  foreach(dep IN LISTS ARG_DEPS)
    tm_require_folder(${dep})
    tm_target_name(${dep} dep_target)
    target_link_libraries(${name} PRIVATE ${dep_target})
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${TM_TEST_COMPILE_OPTIONS})
  if(TM_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${TM_UNITY_TEST_BATCH})
  endif()
  # A test process starts once per suite: a position-dependent program
  # skips the dynamic loader's million relocations of a sanitized one.
  target_link_options(${name} PRIVATE -no-pie)
  set(headers <gtest/gtest.h> <fstream> <random> <set>)
  if("Qt6::Test" IN_LIST ARG_LIBS)
    list(APPEND headers <QApplication> <QTest>)
  endif()
  tm_precompiled_headers(${name} "${ARG_SOURCES}" ${headers})
  set(environment "QT_QPA_PLATFORM=offscreen;TM_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(TM_TEST_EACH_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${environment}" ${cost}
      DISCOVERY_TIMEOUT 60)
  else()
    tm_add_gtest_suites(${name} "${environment}" "${cost}")
  endif()
endfunction()

# tm_tests_alone(<file>...): files of the test program made in this folder
# that compile on their own, outside the batches: their file-local helpers
# share names with a neighbour's, which in one unit would clash or, worse,
# bind a call to the neighbour's overload.
function(tm_tests_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# One ctest test per gtest suite of a test program, found when ctest starts
# (like gtest_discover_tests' PRE_TEST mode) and listed again only once the
# program is rebuilt. Starting a sanitized program and its leak check at
# exit cost more than most cases, so a process runs a whole suite.
function(tm_add_gtest_suites name environment cost)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(list_file "${dir}/${name}_suites.cmake")
  set(include_file "${dir}/${name}_include.cmake")
  string(REPLACE ";" " " cost "${cost}")
  set(properties "ENVIRONMENT [==[${environment}]==] ${cost}")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(exe [==[$<TARGET_FILE:${name}>]==])
if(EXISTS \"\${exe}\")
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${exe}\" OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${PROJECT_SOURCE_DIR}/tools/gtest_suites.cmake]==])
    tm_write_gtest_suites(\"\${exe}\" [==[${dir}]==] [==[${list_file}]==] 60
      [===[${properties}]===])
  endif()
  include([==[${list_file}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The place of a target: its folder's library by name (tm_platform_qt is
# platform/qt's), otherwise the directory it was made in.
function(tm_target_place target kind_out folder_out)
  get_property(folders GLOBAL PROPERTY TM_FOLDERS)
  foreach(f IN LISTS folders)
    tm_target_name(${f} name)
    if(target STREQUAL name)
      set(${kind_out} folder PARENT_SCOPE)
      set(${folder_out} ${f} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  tm_classify("${rel}" TRUE kind folder)
  set(${kind_out} ${kind} PARENT_SCOPE)
  set(${folder_out} "${folder}" PARENT_SCOPE)
endfunction()

# The names one link item mentions: the item itself, or the target-like
# words of a generator expression ($<LINK_ONLY:tm_x>, conditions), whose
# list separators may have split it into several items.
function(tm_link_names item out)
  set(names "")
  if(NOT item MATCHES "^::@")
    string(REGEX MATCHALL "[A-Za-z0-9_.+/-]+(::[A-Za-z0-9_.+/-]+)*" words "${item}")
    foreach(w IN LISTS words)
      if(TARGET ${w} OR w MATCHES "${TM_QT_LINK_PATTERN}")
        list(APPEND names ${w})
      endif()
    endforeach()
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# tm_target_uses(<target> <uses-var> <qt-var>): what a target links, directly
# or through targets that belong to no folder, as "kind|folder|target"
# entries; walking stops at a target of a folder or of a folder's tests,
# which is checked on its own. <qt-var> gets the Qt items met on the way.
function(tm_target_uses target uses_out qt_out)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(queue "")
  foreach(list_var direct interface)
    if(${list_var})
      list(APPEND queue ${${list_var}})
    endif()
  endforeach()
  set(seen ${target})
  set(uses "")
  set(qt "")
  while(queue)
    list(POP_FRONT queue item)
    tm_link_names("${item}" names)
    foreach(name IN LISTS names)
      if(name MATCHES "${TM_QT_LINK_PATTERN}")
        list(APPEND qt ${name})
        continue()
      endif()
      if(NOT TARGET ${name} OR name IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${name})
      get_target_property(aliased ${name} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
        continue()
      endif()
      get_target_property(imported ${name} IMPORTED)
      if(NOT imported)
        tm_target_place(${name} kind folder)
        if(NOT kind STREQUAL "program" AND NOT kind STREQUAL "support")
          list(APPEND uses "${kind}|${folder}|${name}")
          continue()
        endif()
      endif()
      get_target_property(more ${name} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND queue ${more})
      endif()
    endforeach()
  endwhile()
  set(${uses_out} "${uses}" PARENT_SCOPE)
  set(${qt_out} "${qt}" PARENT_SCOPE)
endfunction()

function(tm_directory_targets dir out)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tm_directory_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Checks every target of the tree against the folder graph; runs once the
# top-level directory is done, so targets made or linked anywhere are seen.
function(tm_check_targets)
  tm_directory_targets(${CMAKE_SOURCE_DIR} targets)
  set(errors "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    tm_target_place(${target} kind folder)
    if(kind STREQUAL "folder")
      set(place "${target} (${folder})")
    elseif(kind STREQUAL "test")
      set(place "${target} (tests of ${folder})")
    else()
      get_target_property(dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
      set(place "${target} (in ${rel})")
    endif()
    if(kind STREQUAL "stray")
      list(APPEND errors "${place} is made in no declared folder")
      continue()
    endif()
    tm_target_uses(${target} uses qt)
    if(kind STREQUAL "program" OR kind STREQUAL "support")
      tm_exercised_folder(${kind} "${uses}" folder why)
      if(why)
        list(APPEND errors "${place} links ${why}")
        continue()
      endif()
      set(kind test)
    endif()
    foreach(use IN LISTS uses)
      string(REPLACE "|" ";" parts "${use}")
      list(GET parts 0 used_kind)
      list(GET parts 1 used_folder)
      list(GET parts 2 used_target)
      tm_use_error(${kind} "${folder}" ${used_kind} "${used_folder}" why)
      if(why)
        list(APPEND errors "${place} links ${used_target} (${used_folder}), but ${why}")
      endif()
    endforeach()
    if(kind STREQUAL "folder" AND qt)
      get_property(headless GLOBAL PROPERTY TM_HEADLESS:${folder})
      if(headless)
        list(REMOVE_DUPLICATES qt)
        string(REPLACE ";" ", " qt "${qt}")
        list(APPEND errors "${place} links ${qt}, but ${folder} must build without a display")
      endif()
    endif()
  endforeach()
  if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "Layer check (cmake/TessmarlineFolders.cmake):\n  ${text}")
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tm_check_targets)

# What decides a target's compile command but its own files: its options,
# definitions and include paths, and the usage requirements of everything
# it links, directly or through others, each taken once in the order met,
# as the command has them. Empty when an item's requirements cannot be
# read from here (a target imported in another directory).
function(tm_compile_signature target out)
  set(sig "")
  foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES CXX_STANDARD
      COMPILE_FEATURES TM_PCH_HEADERS)
    get_target_property(v ${target} ${p})
    string(APPEND sig "${p}=${v}|")
  endforeach()
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  set(requirements "")
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen OR item MATCHES "^\\$<LINK_ONLY:[^$]*>$")
      continue()
    endif()
    list(APPEND seen ${item})
    if(NOT TARGET ${item})
      if(item MATCHES "::|\\$<")
        set(${out} "" PARENT_SCOPE)
        return()
      endif()
      continue() # a plain library or link flag
    endif()
    get_target_property(alias ${item} ALIASED_TARGET)
    if(alias)
      list(APPEND queue ${alias})
      continue()
    endif()
    foreach(p INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS INTERFACE_INCLUDE_DIRECTORIES
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES INTERFACE_COMPILE_FEATURES)
      get_target_property(values ${item} ${p})
      if(values)
        foreach(v IN LISTS values)
          if(NOT "${p}=${v}" IN_LIST requirements)
            list(APPEND requirements "${p}=${v}")
          endif()
        endforeach()
      endif()
    endforeach()
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND queue ${more})
    endif()
  endwhile()
  string(APPEND sig "${requirements}")
  set(${out} "${sig}" PARENT_SCOPE)
endfunction()

# Targets whose compile commands are alike down to the usage requirements
# of what they link read one precompiled header, made by a small target of
# the same settings: each header took as long as a batch of files to make,
# and a hundred of them were a tenth of the test tree's build. A target
# that reads another's header waits for it, so the maker is a target of one
# empty file, not one of the programs.
function(tm_share_precompiled_headers)
  get_property(targets GLOBAL PROPERTY TM_PCH_TARGETS)
  set(signatures "")
  set(index 0)
  foreach(target IN LISTS targets)
    tm_compile_signature(${target} sig)
    if(sig STREQUAL "")
      string(SHA1 key "${target}")
    else()
      string(SHA1 key "${sig}")
    endif()
    list(APPEND signatures ${key})
    set_property(GLOBAL APPEND PROPERTY TM_PCH_GROUP_${key} ${target})
  endforeach()
  list(REMOVE_DUPLICATES signatures)
  set(anchor_source ${CMAKE_BINARY_DIR}/tm_pch_anchor.cpp)
  file(WRITE ${anchor_source} "// Makes a precompiled header that several targets read.\n")
  foreach(key IN LISTS signatures)
    get_property(group GLOBAL PROPERTY TM_PCH_GROUP_${key})
    list(GET group 0 first)
    get_target_property(headers ${first} TM_PCH_HEADERS)
    list(LENGTH group count)
    if(count LESS 2)
      target_precompile_headers(${first} PRIVATE ${headers})
      continue()
    endif()
    set(maker tm_pch_${index})
    math(EXPR index "${index} + 1")
    add_library(${maker} OBJECT ${anchor_source})
    foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES CXX_STANDARD
        COMPILE_FEATURES CXX_COMPILER_LAUNCHER)
      get_target_property(v ${first} ${p})
      if(v)
        set_property(TARGET ${maker} PROPERTY ${p} "${v}")
      endif()
    endforeach()
    get_target_property(libs ${first} LINK_LIBRARIES)
    if(libs)
      target_link_libraries(${maker} PRIVATE ${libs})
    endif()
    target_precompile_headers(${maker} PRIVATE ${headers})
    foreach(target IN LISTS group)
      target_precompile_headers(${target} REUSE_FROM ${maker})
    endforeach()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tm_share_precompiled_headers)
