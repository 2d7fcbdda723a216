# cmake -DPROGRAM=<path> -P no_gui_libraries.cmake
# Fails when PROGRAM loads a Qt library for windows or graphics: every library it needs, the ones
# they need in turn included (ldd on Linux, otool on macOS for its direct ones, which for Qt's
# frameworks name Gui whenever any part of it is reached).
if(APPLE)
  execute_process(COMMAND otool -L ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
else()
  execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "cannot list the libraries of ${PROGRAM}")
endif()
if(NOT libraries MATCHES "Qt6?Core|QtCore")
  message(FATAL_ERROR "no Qt Core among the libraries of ${PROGRAM}; the list is not what this test expects:\n${libraries}")
endif()
foreach(gui Gui Widgets Qml Quick OpenGL)
  if(libraries MATCHES "Qt6?${gui}[^a-zA-Z]|Qt${gui}\\.framework")
    message(FATAL_ERROR "${PROGRAM} links Qt ${gui}:\n${libraries}")
  endif()
endforeach()
message(STATUS "no Qt GUI library in ${PROGRAM}")
