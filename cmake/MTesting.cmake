# m_add_library(<name> [DEPS libs...]): static library from every .cpp of the current folder
# (subfolders included), public include root at the source tree's top.
function(m_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# m_add_test_suite(<name> [DEPS libs...] [THREADS gtest-filter]): one GoogleTest executable from
# every *.cpp of the current test folder, each test registered with CTest and labelled with the
# suite's name. The tests the THREADS filter selects ("LockTest*:MThreadTest*") also carry the
# label `threads`: the ThreadSanitizer stage of scripts/test.sh builds the target
# m_thread_suites and runs that label.
function(m_add_test_suite name)
  cmake_parse_arguments(ARG "" "THREADS" "DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(M_TSAN AND ARG_THREADS)
    m_thread_test_sources(sources "${ARG_THREADS}" ${sources})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  m_suite_build_options(${name})
  m_link_test_seams(${name} ${ARG_DEPS})
  include(GoogleTest)
  if(ARG_THREADS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_THREADS}"
                         PROPERTIES LABELS ${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_THREADS}"
                         TEST_LIST ${name}_THREAD_TESTS)
    # A list cannot pass through the discovery's PROPERTIES; label the listed tests afterwards.
    set(labels "${CMAKE_CURRENT_BINARY_DIR}/${name}_thread_labels.cmake")
    file(WRITE ${labels} "if(${name}_THREAD_TESTS)\n"
         "  set_tests_properties(\${${name}_THREAD_TESTS} PROPERTIES LABELS \"${name};threads\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
    if(NOT TARGET m_thread_suites)
      add_custom_target(m_thread_suites)
    endif()
    add_dependencies(m_thread_suites ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${name})
  endif()
endfunction()

# m_suite_build_options(<target>): a suite's own code is built with less optimisation than the
# libraries under test, which keep theirs: without any under the sanitizers (it halves their
# compile time, most of the test command's), -O1 otherwise.
function(m_suite_build_options target)
  if(M_SANITIZE OR M_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# m_thread_test_sources(<out> <filter> <sources...>): the sources that define tests of the suites
# the gtest filter names ("Lock*:WorkerTest.TheWorkers*"), and every source that is not a test
# file (shared support). The ThreadSanitizer stage builds only these.
function(m_thread_test_sources out filter)
  string(REPLACE ":" ";" patterns "${filter}")
  set(regexes)
  foreach(pattern IN LISTS patterns)
    string(REGEX REPLACE "\\..*$" "" suite "${pattern}")
    string(REPLACE "*" "[A-Za-z0-9_]*" suite "${suite}")
    list(APPEND regexes "TEST(_F|_P)?\\([ \t\n]*${suite}[ \t\n]*,")
  endforeach()
  set(chosen)
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "Test\\.cpp$")
      list(APPEND chosen ${source})
      continue()
    endif()
    file(READ ${source} text)
    foreach(regex IN LISTS regexes)
      if(text MATCHES "${regex}")
        list(APPEND chosen ${source})
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()

# m_add_test_seams(<library> <sources...>): the sources of the library that hold test seams
# (core/MTestSeam.h), compiled a second time with M_TEST_SEAMS=1 into the object library
# <library>_test_seams. Every test suite that depends on the library links it: its objects stand
# in for the library's own copies of those files (an archive member is taken only for a symbol
# still missing), so the seams reach the tests and never a shipped program.
function(m_add_test_seams library)
  if(NOT M_BUILD_TESTS)
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${library}_test_seams OBJECT ${ARGN})
  target_compile_definitions(${library}_test_seams PRIVATE M_TEST_SEAMS=1)
  target_link_libraries(${library}_test_seams PUBLIC ${library})
endfunction()

# Links the seam objects of every library the targets depend on, directly or not.
function(m_link_test_seams target)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending lib)
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib}_test_seams)
      target_link_libraries(${target} PRIVATE ${lib}_test_seams)
    endif()
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
endfunction()
