# Checks that headers private to one folder are included only inside it:
# the raster command interpreter's module state belongs to raster/, and
# everything else reaches a layer through the image-layer module; the
# helpers several entity kinds share stay inside entities/.
#
#   cmake -DTM_ROOT=<tree> -P tests/tools/check_private_headers.cmake
cmake_minimum_required(VERSION 3.25)
include(${TM_ROOT}/cmake/TessmarlineGraph.cmake)
include(${TM_ROOT}/cmake/TessmarlineFolders.cmake)

# <header> <folder whose code may include it>
set(private_headers
  "raster/edit/redit_state.h|raster"
  "entities/curve_params.h|entities"
  "entities/grips.h|entities"
  "entities/pick_helpers.h|entities"
  "entities/sort_along.h|entities"
  "entities/vectorizer_fill.h|entities"
  "entities/draw/draw_lines.h|entities")

# The program's own folders; tests, benches and tools look inside on purpose.
get_property(folders GLOBAL PROPERTY TM_FOLDERS)
set(globs "")
foreach(folder IN LISTS folders)
  foreach(ext h hpp cpp cc)
    list(APPEND globs "${TM_ROOT}/${folder}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE ${TM_ROOT} ${globs})
list(REMOVE_DUPLICATES files)
list(SORT files)

set(errors "")
foreach(entry IN LISTS private_headers)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 header)
  list(GET parts 1 owner)
  get_filename_component(name "${header}" NAME)
  foreach(file IN LISTS files)
    if(file MATCHES "^${owner}/")
      continue()
    endif()
    file(STRINGS "${TM_ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?${name}[>\"]")
    if(lines)
      list(APPEND errors "${file} includes ${header}, which only ${owner}/ may include")
    endif()
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Private headers:\n  ${text}")
endif()
message(STATUS "Private headers: included only where they belong")
