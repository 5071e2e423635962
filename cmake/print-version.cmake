# Prints the project's version on standard output: `cmake -P cmake/print-version.cmake`.
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${NIGHTJAR_VERSION})
