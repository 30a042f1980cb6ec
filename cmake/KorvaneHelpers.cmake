# A test binary in the tests folder, knowing the program folder (so it can copy its data files)
# and the source tree.
function(korvane_test_executable name sources libs)
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${libs})
  target_compile_definitions(${name} PRIVATE
    KORVANE_PROGRAM_DIR="${KORVANE_PROGRAM_DIR}"
    KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# korvane_test(NAME SOURCES... LIBS ...): one GoogleTest binary registered with CTest.
# Tests run with the program folder in KORVANE_PROGRAM_DIR so they can copy its data files.
function(korvane_test name)
  if(NOT KORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  korvane_test_executable(${name} "${T_SOURCES}" "${T_LIBS};GTest::gtest;GTest::gtest_main;GTest::gmock")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KORVANE_PROGRAM_DIR=${KORVANE_PROGRAM_DIR}")
endfunction()

# korvane_qt_test(NAME SOURCES... LIBS... [TIMEOUT s] [OFFSCREEN | ENGINE] [DEFINITIONS d...]
# [DEPENDS targets...]): one Qt Test binary registered with CTest, TIMEOUT seconds (120 unless
# told). OFFSCREEN runs it on the offscreen platform; ENGINE also lets the web engine run without
# its sandbox. Without either it finds its own display.
function(korvane_qt_test name)
  if(NOT KORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "OFFSCREEN;ENGINE" "TIMEOUT" "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  korvane_test_executable(${name} "${T_SOURCES}" "${T_LIBS};korvane_test_support;Qt6::Test")
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_ENGINE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
  elseif(T_OFFSCREEN)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# korvane_module(NAME [DIRS d...] [DEPS libs...]): a core library from every *.cpp in the
# current folder (and DIRS), tests (*_test.cpp) in one test binary NAME_test. New files need no
# edit here; a folder with no sources yet gives an interface library.
function(korvane_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d ${M_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
  endforeach()
  file(GLOB all CONFIGURE_DEPENDS ${globs})
  set(srcs ${all})
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  set(tests ${all})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
  if(tests)
    korvane_test(${name}_test SOURCES ${tests} LIBS ${name} ${M_TEST_DEPS})
  endif()
endfunction()
