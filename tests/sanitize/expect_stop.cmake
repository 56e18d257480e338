# Runs PROGRAM with FAULT and fails unless it failed with REPORT in its output and did not
# run on past the fault.
execute_process(COMMAND ${PROGRAM} ${FAULT} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "${FAULT}: the program ended with status 0\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${REPORT}")
  message(FATAL_ERROR "${FAULT}: no report \"${REPORT}\"\n${out}${err}")
endif()
if("${out}" MATCHES "not stopped")
  message(FATAL_ERROR "${FAULT}: the program ran on after the report\n${out}${err}")
endif()
