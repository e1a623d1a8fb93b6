# Cases of the folder graph's checks, one broken rule each, on the scratch
# tree of run_layer_case.cmake. A name starting with configure. runs the
# configure step, one starting with includes. the include check. Each case
# changes the clean tree once (EDIT <file> <old> <new>, APPEND <file> <text>
# or WRITE <file> <text>) and must be refused with the EXPECT text; the
# .clean cases must pass unchanged. A declared. case runs the include check
# on this project's own folder graph, with an empty folder.h in each folder;
# without EXPECT it must pass.

tm_layer_case(configure.clean)

tm_layer_case(configure.upward_uses
  EDIT cmake/TessmarlineFolders.cmake
    [[tm_folder(geometry       HEADLESS USES platform)]]
    [[tm_folder(geometry       HEADLESS USES platform raster/picture)]]
  EXPECT "geometry uses raster/picture, which is not declared before it")

tm_layer_case(configure.headless_uses_display
  EDIT cmake/TessmarlineFolders.cmake
    [[tm_folder(exchange       HEADLESS USES geometry raster/picture)]]
    [[tm_folder(exchange       HEADLESS USES app)]]
  EXPECT "exchange must build without a display but uses app, which needs one")

tm_layer_case(configure.undeclared_lib
  EDIT raster/picture/CMakeLists.txt [[DEPS platform)]] [[DEPS platform LIBS tm_geometry)]]
  EXPECT "tm_raster_picture (raster/picture) links tm_geometry (geometry), but raster/picture may not use geometry")

tm_layer_case(configure.conditional_link
  APPEND raster/picture/CMakeLists.txt [[target_link_libraries(tm_raster_picture PRIVATE "$<$<CONFIG:Debug>:tm_geometry>")]]
  EXPECT "tm_raster_picture (raster/picture) links tm_geometry (geometry), but raster/picture may not use geometry")

tm_layer_case(configure.qt_lib_below_app
  EDIT raster/picture/CMakeLists.txt [[DEPS platform)]] [[DEPS platform LIBS Qt6::Gui)]]
  EXPECT "tm_raster_picture (raster/picture) links Qt6::Gui, but raster/picture must build without a display")

tm_layer_case(configure.qt_by_hand_through_helper
  APPEND bench/CMakeLists.txt [[
add_library(text_helper INTERFACE)
target_link_libraries(text_helper INTERFACE Qt6::Gui)
target_link_libraries(tm_geometry PRIVATE text_helper)
]]
  EXPECT "tm_geometry (geometry) links Qt6::Gui, but geometry must build without a display")

tm_layer_case(configure.backend_in_headless
  EDIT exchange/CMakeLists.txt [[DEPS geometry raster/picture)]] [[DEPS geometry raster/picture platform/qt)]]
  EXPECT "tm_exchange (exchange) links tm_platform_qt (platform/qt), but exchange must build without a display")

tm_layer_case(configure.program_in_app
  APPEND app/CMakeLists.txt [[target_link_libraries(scratch PRIVATE tm_exchange)]]
  EXPECT "scratch (app) links tm_exchange (exchange), but app may not use exchange")

tm_layer_case(configure.test_upward
  APPEND tests/geometry/CMakeLists.txt [[target_link_libraries(test_geometry PRIVATE tm_raster_picture)]]
  EXPECT "test_geometry (tests of geometry) links tm_raster_picture (raster/picture), but tests and programs of geometry may not use raster/picture")

tm_layer_case(configure.bench_of_two_folders
  APPEND bench/CMakeLists.txt [[target_link_libraries(bench_picture PRIVATE tm_geometry)]]
  EXPECT "bench_picture (in bench) links raster/picture, geometry, but a program exercises one folder")

tm_layer_case(configure.qt_lib_in_operations
  EDIT operations/CMakeLists.txt [[DEPS document)]] [[DEPS document LIBS Qt6::Gui)]]
  EXPECT "tm_operations (operations) links Qt6::Gui, but operations must build without a display")

tm_layer_case(configure.document_uses_operations
  APPEND document/CMakeLists.txt [[target_link_libraries(tm_document PRIVATE tm_operations)]]
  EXPECT "tm_document (document) links tm_operations (operations), but document may not use operations")

tm_layer_case(configure.target_outside_folders
  APPEND CMakeLists.txt [[add_subdirectory(raster/util)]]
  WRITE raster/util/CMakeLists.txt [[add_library(util STATIC ../picture/picture.cpp)]]
  EXPECT "util (in raster/util) is made in no declared folder")

tm_layer_case(includes.clean)

tm_layer_case(includes.upward_uses
  EDIT cmake/TessmarlineFolders.cmake
    [[tm_folder(geometry       HEADLESS USES platform)]]
    [[tm_folder(geometry       HEADLESS USES platform raster/picture)]]
  EXPECT "geometry uses raster/picture, which is not declared before it")

tm_layer_case(includes.upward
  APPEND geometry/angle.cpp [[#include "raster/picture/picture.h"]]
  EXPECT [[geometry/angle.cpp: #include "raster/picture/picture.h": geometry may not use raster/picture]])

tm_layer_case(includes.relative_upward
  APPEND raster/picture/picture.cpp [[#include "../../app/window.h"]]
  EXPECT [[raster/picture/picture.cpp: #include "../../app/window.h": raster/picture must build without a display and may not use app]])

tm_layer_case(includes.qt_below_app
  APPEND raster/picture/picture.h [[#include <QImage>]]
  EXPECT "raster/picture/picture.h: #include <QImage>: raster/picture must build without a display")

tm_layer_case(includes.qt_module_in_exchange
  APPEND exchange/dxf.cpp [[#  include <QtCore/QString>]]
  EXPECT "exchange/dxf.cpp: #include <QtCore/QString>: exchange must build without a display")

tm_layer_case(includes.qt_in_operations
  APPEND operations/manager.h [[#include <QWidget>]]
  EXPECT "operations/manager.h: #include <QWidget>: operations must build without a display")

tm_layer_case(includes.document_uses_operations
  APPEND document/doc.cpp [[#include "operations/manager.h"]]
  EXPECT [[document/doc.cpp: #include "operations/manager.h": document may not use operations]])

tm_layer_case(includes.backend_in_headless
  APPEND platform/heap.cpp [[#include "qt_dc.h"]]
  EXPECT [[platform/heap.cpp: #include "qt_dc.h": platform must build without a display and may not use platform/qt]])

tm_layer_case(includes.test_upward
  APPEND tests/geometry/angle_test.cpp [[#include "raster/picture/picture.h"]]
  EXPECT [[tests/geometry/angle_test.cpp: #include "raster/picture/picture.h": tests and programs of geometry may not use raster/picture]])

tm_layer_case(includes.source_uses_tests
  APPEND geometry/angle.h [[#include "tests/platform/heap_fixture.h"]]
  EXPECT [[geometry/angle.h: #include "tests/platform/heap_fixture.h": geometry may not use the tests of platform]])

tm_layer_case(includes.source_uses_support
  APPEND geometry/angle.h [[#include "tests/support/scratch.h"]]
  EXPECT [[geometry/angle.h: #include "tests/support/scratch.h": geometry may not use the test helpers in tests/support]])

tm_layer_case(includes.support_of_two_folders
  WRITE tests/support/picture_angle.h "#pragma once\n#include \"geometry/angle.h\"\n#include \"raster/picture/picture.h\""
  EXPECT "tests/support/picture_angle.h includes geometry, raster/picture, but a test helper exercises one folder")

tm_layer_case(includes.bench_of_two_folders
  APPEND bench/picture_bench.cpp [[#include <geometry/angle.h>]]
  EXPECT "bench/picture_bench.cpp includes raster/picture, geometry, but a program exercises one folder")

tm_layer_case(includes.file_outside_folders
  WRITE raster/util.h [[#pragma once]]
  EXPECT "raster/util.h is in no declared folder")

# The DXF output and input build on the records both share, never the
# shared records on either.
tm_layer_case(declared.dxfout_uses_dxf
  APPEND exchange/dxfout/folder.h [[#include "exchange/dxf/folder.h"]])

tm_layer_case(declared.dxfin_uses_dxf
  APPEND exchange/dxfin/folder.h [[#include "exchange/dxf/folder.h"]])

tm_layer_case(declared.dxf_uses_dxfout
  APPEND exchange/dxf/folder.h [[#include "exchange/dxfout/folder.h"]]
  EXPECT [[exchange/dxf/folder.h: #include "exchange/dxfout/folder.h": exchange/dxf may not use exchange/dxfout]])

tm_layer_case(declared.dxf_uses_dxfin
  APPEND exchange/dxf/folder.h [[#include "exchange/dxfin/folder.h"]]
  EXPECT [[exchange/dxf/folder.h: #include "exchange/dxfin/folder.h": exchange/dxf may not use exchange/dxfin]])

tm_layer_case(declared.dxf_is_headless
  APPEND exchange/dxf/folder.h [[#include <QString>]]
  EXPECT "exchange/dxf/folder.h: #include <QString>: exchange/dxf must build without a display")

# The operations are headless, in every folder of theirs, and the document
# never uses them.
tm_layer_case(declared.clean)

tm_layer_case(declared.operations_is_headless
  APPEND operations/folder.h [[#include <QWidget>]]
  EXPECT "operations/folder.h: #include <QWidget>: operations must build without a display")

tm_layer_case(declared.operation_folders_are_headless
  APPEND operations/select/folder.h [[#include <QtGui/QCursor>]]
  EXPECT "operations/select/folder.h: #include <QtGui/QCursor>: operations/select must build without a display")

tm_layer_case(declared.document_uses_operations
  APPEND document/folder.h [[#include "operations/folder.h"]]
  EXPECT [[document/folder.h: #include "operations/folder.h": document may not use operations]])
