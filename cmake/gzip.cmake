# Compresses IN into OUT the way Debian wants manual pages and changelogs:
# best compression, and no name or time in the header, so that the same
# input always gives the same bytes.
#   cmake -DGZIP=gzip -DIN=file -DOUT=file.gz -P gzip.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT}
	RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
	file(REMOVE ${OUT})
	message(FATAL_ERROR "${GZIP} failed on ${IN}")
endif()
