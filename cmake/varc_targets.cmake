# Helpers that keep the per-folder CMakeLists short: one library target per folder,
# and one test executable per folder built from its *_test.cc files.

# varc_library(name SOURCES a.cc b.cc DEPS lib...)
function(varc_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# varc_unit_tests(name SOURCES a_test.cc ... DEPS lib...)
# Unit tests link the fault-injecting platform hooks, so that a test can make the
# host layer fail a chosen call.
function(varc_unit_tests name)
  if(NOT VARC_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} varc_faults GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VARC_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
