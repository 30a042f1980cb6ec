# korvane_test(NAME SOURCES... LIBS ...): one GoogleTest binary registered with CTest.
# Tests run with the program folder in KORVANE_PROGRAM_DIR so they can copy its data files.
function(korvane_test name)
  if(NOT KORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KORVANE_PROGRAM_DIR="${KORVANE_PROGRAM_DIR}"
    KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KORVANE_PROGRAM_DIR=${KORVANE_PROGRAM_DIR}")
endfunction()
