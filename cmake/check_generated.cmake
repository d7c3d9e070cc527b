# Makes a generated table again into the build folder and compares it with the committed one, so that an edit
# by hand, or Unicode data of another version, cannot pass unnoticed.
#
#   cmake -DPYTHON=<python3> -DGENERATOR=<script> -DDATA=<folder> -DCOMMITTED=<file> -DOUT=<file> -P check_generated.cmake
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${DATA} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} ${DATA} failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} makes of ${DATA} (that is in ${OUT}): "
    "make it again with the generator, or find the edit made by hand")
endif()
