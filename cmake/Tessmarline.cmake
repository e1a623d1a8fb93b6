# Build helpers shared by every folder.
#
# TM_LAYERS lists the source folders from the bottom up; a library may only
# link libraries of folders listed before its own, which keeps dependencies
# pointing down the subsystem order.
set(TM_LAYERS
  platform
  resources
  geometry
  entities
  entities/dimensions
  raster/picture
  raster/draw
  raster/io
  cr2vlib
  r2vtool
  cleantool
  recognition
  raster/edit
  document
  app
  operations
  operations/draw
  operations/dimensions
  dialogs
  exchange)

# Target name of a source folder: raster/picture -> tm_raster_picture.
function(tm_target_name dir out)
  string(REPLACE "/" "_" name "${dir}")
  set(${out} "tm_${name}" PARENT_SCOPE)
endfunction()

# tm_add_library(<folder> SOURCES ... [DEPS <folder>...] [LIBS <other targets>...])
function(tm_add_library dir)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  tm_target_name(${dir} target)
  list(FIND TM_LAYERS ${dir} own)
  if(own EQUAL -1)
    message(FATAL_ERROR "${dir} is not a known source folder")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    list(FIND TM_LAYERS ${dep} other)
    if(other EQUAL -1 OR NOT other LESS own)
      message(FATAL_ERROR "${dir} may not depend on ${dep}: dependencies point down the subsystem order")
    endif()
    tm_target_name(${dep} dep_target)
    target_link_libraries(${target} PUBLIC ${dep_target})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# tm_add_test(<name> SOURCES ... [DEPS <folder>...] [LIBS ...])
# One executable per test folder keeps link time down; each gtest case
# becomes a ctest test.
function(tm_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  foreach(dep IN LISTS ARG_DEPS)
    tm_target_name(${dep} dep_target)
    target_link_libraries(${name} PRIVATE ${dep_target})
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TM_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    DISCOVERY_TIMEOUT 60)
endfunction()
