# ostrivel_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [RESOURCE_LOCK ...])
# One GoogleTest executable registered as one CTest test, run with the simulated macOS tools first
# on PATH so no test ever reaches the machine's real route, ifconfig, pkill, pgrep, launchctl or
# osascript.
function(ostrivel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "PATH=${OSTRIVEL_SIM_DIR}/bin:$ENV{PATH};OSTRIVEL_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};OSTRIVEL_SIM_DIR=${OSTRIVEL_SIM_DIR};QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
