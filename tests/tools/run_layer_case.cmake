# Runs one case of layer_cases.cmake: writes a small tree that uses this
# project's cmake/Tessmarline.cmake with a folder graph of its own (for a
# declared. case, this project's own graph), changes it as the case says,
# then runs the configure step or tools/check_layers.cmake on it and
# compares the outcome with the case's.
#
#   cmake -DCASE=<name> -DTM_SOURCE=<top of this tree> -DWORK=<scratch dir>
#         -DGENERATOR=<cmake generator> -P run_layer_case.cmake
cmake_minimum_required(VERSION 3.25)
set(tree "${WORK}/${CASE}")

function(put path text)
  file(WRITE "${tree}/${path}" "${text}\n")
endfunction()

# The clean tree: every kind of place and link the rules allow. Qt and a
# benchmark rival are stand-in imported targets; nothing is compiled.
function(write_clean_tree)
  file(REMOVE_RECURSE "${tree}")
  foreach(helper Tessmarline.cmake TessmarlineGraph.cmake)
    file(COPY "${TM_SOURCE}/cmake/${helper}" DESTINATION "${tree}/cmake")
  endforeach()
  put(cmake/TessmarlineFolders.cmake [[
tm_folder(platform       HEADLESS)
tm_folder(platform/qt    DISPLAY BACKEND FILES platform/qt_* USES platform)
tm_folder(geometry       HEADLESS USES platform)
tm_folder(raster/picture HEADLESS USES platform)
tm_folder(document       HEADLESS USES geometry raster/picture)
tm_folder(operations     HEADLESS USES document)
tm_folder(app            DISPLAY  USES geometry raster/picture operations platform/qt)
tm_folder(exchange       HEADLESS USES geometry raster/picture)
tm_program_folders(bench tools)]])
  put(CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(Scratch LANGUAGES CXX)
include(cmake/Tessmarline.cmake)
add_library(Qt6::Gui INTERFACE IMPORTED)
add_library(Rival::tiff INTERFACE IMPORTED)
foreach(dir IN LISTS TM_LAYERS)
  add_subdirectory(${dir})
endforeach()
add_subdirectory(tests/geometry)
add_subdirectory(tests/platform)
add_subdirectory(bench)]])

  put(platform/CMakeLists.txt [[
tm_add_library(platform SOURCES heap.cpp)
add_library(tm_platform_qt STATIC qt_dc.cpp)
target_link_libraries(tm_platform_qt PUBLIC tm_platform Qt6::Gui)]])
  put(platform/heap.h "#pragma once\nint heap_size()\;")
  put(platform/heap.cpp "#include \"platform/heap.h\"\nint heap_size() { return 0\; }")
  put(platform/qt_dc.h "#pragma once\n#include <QImage>\n#include \"heap.h\"")
  put(platform/qt_dc.cpp "#include \"platform/qt_dc.h\"")

  put(geometry/CMakeLists.txt "tm_add_library(geometry SOURCES angle.cpp DEPS platform)")
  put(geometry/angle.h "#pragma once\n#include \"platform/heap.h\"")
  put(geometry/angle.cpp "#include \"geometry/angle.h\"\n#include <cmath>")

  put(raster/picture/CMakeLists.txt "tm_add_library(raster/picture SOURCES picture.cpp DEPS platform)")
  put(raster/picture/picture.h "#pragma once")
  put(raster/picture/picture.cpp "#include \"picture.h\"\n#include \"../../platform/heap.h\"")

  # The operations sit on the document, headless, and the program installs them.
  put(document/CMakeLists.txt "tm_add_library(document SOURCES doc.cpp DEPS geometry raster/picture)")
  put(document/doc.h "#pragma once\n#include \"geometry/angle.h\"")
  put(document/doc.cpp "#include \"document/doc.h\"\n#include \"raster/picture/picture.h\"")
  put(operations/CMakeLists.txt "tm_add_library(operations SOURCES manager.cpp DEPS document)")
  put(operations/manager.h "#pragma once\n#include \"document/doc.h\"")
  put(operations/manager.cpp "#include \"operations/manager.h\"")

  put(app/CMakeLists.txt [[
add_executable(scratch main.cpp)
target_link_libraries(scratch PRIVATE tm_geometry tm_raster_picture tm_operations tm_platform_qt Qt6::Gui)]])
  put(app/window.h "#pragma once\n#include <QWidget>")
  put(app/main.cpp "#include <QApplication>\n#include \"app/window.h\"\n#include \"geometry/angle.h\"\n#include \"operations/manager.h\"\n#include \"platform/qt_dc.h\"\nint main() {}")

  put(exchange/CMakeLists.txt "tm_add_library(exchange SOURCES dxf.cpp DEPS geometry raster/picture)")
  put(exchange/dxf.cpp "#include \"geometry/angle.h\"\n#include \"raster/picture/picture.h\"\n#include <vector>")

  put(tests/geometry/CMakeLists.txt [[
add_executable(test_geometry angle_test.cpp)
target_link_libraries(test_geometry PRIVATE tm_geometry)]])
  put(tests/geometry/angle_test.cpp "#include \"geometry/angle.h\"\n#include \"platform/heap_fixture.h\"\n#include \"support/scratch.h\"")
  put(tests/platform/CMakeLists.txt [[
add_executable(test_platform_qt qt_dc_test.cpp)
target_link_libraries(test_platform_qt PRIVATE tm_platform_qt Qt6::Gui)]])
  put(tests/platform/heap_fixture.h "#pragma once\n#include \"platform/heap.h\"")
  put(tests/platform/qt_dc_test.cpp "#include <QGuiApplication>\n#include \"platform/qt_dc.h\"\n#include \"heap_fixture.h\"")
  put(tests/support/scratch.h "#pragma once\n#include \"platform/heap.h\"")

  put(bench/CMakeLists.txt [[
add_executable(bench_picture picture_bench.cpp)
target_link_libraries(bench_picture PRIVATE tm_raster_picture Rival::tiff)
add_executable(bench_draw draw_bench.cpp)
target_link_libraries(bench_draw PRIVATE tm_geometry tm_platform_qt)]])
  put(bench/bench_util.h "#pragma once")
  put(bench/picture_bench.cpp "#include \"bench_util.h\"\n#include \"raster/picture/picture.h\"\n#include <tiffio.h>")
  put(bench/draw_bench.cpp "#include <QGuiApplication>\n#include \"geometry/angle.h\"\n#include \"platform/qt_dc.h\"\n#include \"tests/platform/heap_fixture.h\"\n#include \"tests/support/scratch.h\"")
  put(tools/fuzz/picture_fuzz.cpp "#include \"raster/picture/picture.h\"")
endfunction()

# The tree of a declared. case: this project's folder graph and one empty
# header, folder.h, in every folder that is a directory of its own.
function(write_declared_tree)
  file(REMOVE_RECURSE "${tree}")
  file(COPY "${TM_SOURCE}/cmake/TessmarlineFolders.cmake" DESTINATION "${tree}/cmake")
  include("${TM_SOURCE}/cmake/TessmarlineGraph.cmake")
  include("${tree}/cmake/TessmarlineFolders.cmake")
  tm_folder_dirs(dirs)
  foreach(dir IN LISTS dirs)
    put("${dir}/folder.h" "#pragma once")
  endforeach()
endfunction()

function(tm_layer_case name)
  if(NOT name STREQUAL CASE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "EXPECT" "EDIT;APPEND;WRITE" ${ARGN})
  if(CASE MATCHES "^declared\\.")
    write_declared_tree()
  else()
    write_clean_tree()
  endif()
  if(ARG_EDIT)
    list(GET ARG_EDIT 0 path)
    list(GET ARG_EDIT 1 old)
    list(GET ARG_EDIT 2 new)
    file(READ "${tree}/${path}" text)
    string(FIND "${text}" "${old}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${CASE}: ${path} has no '${old}' to change")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
    file(WRITE "${tree}/${path}" "${text}")
  endif()
  if(ARG_APPEND)
    list(GET ARG_APPEND 0 path)
    list(GET ARG_APPEND 1 text)
    if(NOT EXISTS "${tree}/${path}")
      message(FATAL_ERROR "${CASE}: no ${path} to append to")
    endif()
    file(APPEND "${tree}/${path}" "${text}\n")
  endif()
  if(ARG_WRITE)
    list(GET ARG_WRITE 0 path)
    list(GET ARG_WRITE 1 text)
    put("${path}" "${text}")
  endif()

  if(CASE MATCHES "^configure\\.")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${tree}" -B "${tree}/build" -G "${GENERATOR}"
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -DTM_ROOT=${tree} -P ${TM_SOURCE}/tools/check_layers.cmake
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  # CMake wraps long messages; compare with all white space as one blank.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(NOT ARG_EXPECT)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CASE}: the clean tree was refused:\n${output}")
    endif()
  elseif(status EQUAL 0)
    message(FATAL_ERROR "${CASE}: the broken tree was accepted:\n${output}")
  else()
    string(FIND "${flat}" "${ARG_EXPECT}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${CASE}: refused, but without '${ARG_EXPECT}':\n${output}")
    endif()
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/layer_cases.cmake)
