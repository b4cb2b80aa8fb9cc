# Fails when the program (PROGRAM) would load Qt WebEngine at start: the web pages' stack
# belongs in the library the program opens at the first page.
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${result})")
endif()
if(NOT libraries MATCHES "libQt5Widgets")
  message(FATAL_ERROR "ldd ${PROGRAM} lists no Qt: ${libraries}")
endif()
if(libraries MATCHES "libQt5WebEngine|libQt5WebChannel")
  message(FATAL_ERROR "${PROGRAM} loads Qt WebEngine at start:\n${libraries}")
endif()
message(STATUS "${PROGRAM} loads no Qt WebEngine at start")
