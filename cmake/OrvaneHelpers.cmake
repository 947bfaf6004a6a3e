# orvane_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [QT])
# Adds a GoogleTest executable and registers its cases with CTest.
function(orvane_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${T_NAME} PRIVATE
    ORVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # A list inside the discovered tests' properties must keep its separators.
  string(REPLACE ";" "\\;" labels "${T_LABELS}")
  if(T_QT)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# orvane_add_fuzzer(NAME name SOURCES ... LIBS ... CORPUS dir)
# In a fuzz build (ORVANE_FUZZ) adds a libFuzzer target. In every other build
# the same entry point is linked with a replay main and the seed corpus is run
# through it as a CTest regression test.
function(orvane_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  if(ORVANE_FUZZ)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayMain.cpp)
    if(ORVANE_BUILD_TESTS)
      add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME} ${F_CORPUS})
      set_tests_properties(${F_NAME}_corpus PROPERTIES LABELS fuzz)
    endif()
  endif()
endfunction()
