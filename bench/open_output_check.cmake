# The program's vectorize path as the timing commands of bench/README.md run
# it, once on a small page: makes the A5 page, opens it and writes the
# single vector output. Fails unless both succeed and the DXF holds lines.
# Usage: cmake -DPROGRAM=<open_output> -DFOLDER=<scratch folder> -P this
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND "${PROGRAM}" page A5 "${FOLDER}/A5.tif" "${FOLDER}/A5.pbm"
  RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "open_output page: ${made}")
endif()
execute_process(COMMAND "${PROGRAM}" output "${FOLDER}/A5.tif" "${FOLDER}/A5.dxf"
  RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "open_output output: ${written}")
endif()
file(STRINGS "${FOLDER}/A5.dxf" lines REGEX "^(LINE|ARC|CIRCLE|LWPOLYLINE|POLYLINE)\r?$")
list(LENGTH lines entities)
if(entities LESS 100)
  message(FATAL_ERROR "the DXF holds ${entities} lines, arcs, circles and polylines")
endif()
message(STATUS "${entities} entities written")
file(REMOVE_RECURSE "${FOLDER}")
