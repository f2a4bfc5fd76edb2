# cmake -DZEM=<binary> -DSHELL_NAME=<bash|zsh|fish> -DOUTPUT=<file> -P WriteCompletion.cmake
# Writes what `zem completion <shell>` prints to <file>.
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${ZEM} completion ${SHELL_NAME} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${ZEM} completion ${SHELL_NAME} failed: ${status}")
endif()
