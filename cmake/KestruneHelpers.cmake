include(GoogleTest)

# A checkout may live in any folder, '[', ']', '*', '?' and '"' in its name included. Globs take the
# folder's path as a pattern, so kestrune_glob escapes it; a path given to C++ as a string literal goes
# through kestrune_c_string.
function(kestrune_glob_pattern out dir)
  string(REPLACE "[" "[[]" escaped "${dir}")
  string(REPLACE "*" "[*]" escaped "${escaped}")
  string(REPLACE "?" "[?]" escaped "${escaped}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

# kestrune_glob(VAR [RECURSE] DIR dir PATTERNS *.cpp ...): the files under dir that match, found again
# at every build (CONFIGURE_DEPENDS).
function(kestrune_glob out)
  cmake_parse_arguments(ARG "RECURSE" "DIR" "PATTERNS" ${ARGN})
  kestrune_glob_pattern(base "${ARG_DIR}")
  set(patterns)
  foreach(p ${ARG_PATTERNS})
    list(APPEND patterns "${base}/${p}")
  endforeach()
  if(ARG_RECURSE)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
  else()
    file(GLOB found CONFIGURE_DEPENDS ${patterns})
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kestrune_c_string out value)
  string(REPLACE "\\" "\\\\" escaped "${value}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(${out} "\"${escaped}\"" PARENT_SCOPE)
endfunction()
kestrune_c_string(KESTRUNE_SOURCE_DIR_STRING "${PROJECT_SOURCE_DIR}")
kestrune_c_string(KESTRUNE_TEST_DATA_STRING "${PROJECT_SOURCE_DIR}/tests/data")
kestrune_c_string(KESTRUNE_BUILD_DIR_STRING "${PROJECT_BINARY_DIR}")

# kestrune_test(NAME dir LIBS ...): one test executable from every *_test.cpp under dir.
# Discovery happens before the tests run, so a build never runs test binaries.
function(kestrune_test name dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  kestrune_glob(srcs RECURSE DIR "${dir}" PATTERNS *_test.cpp *_fixture.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KESTRUNE_SOURCE_DIR=${KESTRUNE_SOURCE_DIR_STRING}
    KESTRUNE_TEST_DATA=${KESTRUNE_TEST_DATA_STRING}
    KESTRUNE_BUILD_DIR=${KESTRUNE_BUILD_DIR_STRING})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
