# Unity builds: most of a compile is spent on the same headers; a batch of a target's sources
# compiled as one unit reads them once. M_UNITY=OFF builds every source alone (to find a name that
# two sources of one batch both define).
option(M_UNITY "Compile each target's sources in batches" ON)
set(M_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

# Whether the header <header> (a full path, or found beside <from> or under the source root) reaches Xlib or GL
# headers, itself or through the headers of ours it includes. Sets <out> to the header's path, or
# to "" for a header that is not ours, and <xlib_out> to ON or OFF.
function(_m_header_reaches_xlib header from out xlib_out)
  get_filename_component(from_dir "${from}" DIRECTORY)
  if(IS_ABSOLUTE "${header}" AND EXISTS "${header}")
    set(path "${header}")
  elseif(EXISTS "${from_dir}/${header}")
    get_filename_component(path "${from_dir}/${header}" ABSOLUTE)
  elseif(EXISTS "${CMAKE_SOURCE_DIR}/${header}")
    get_filename_component(path "${CMAKE_SOURCE_DIR}/${header}" ABSOLUTE)
  else()
    set(${out} "" PARENT_SCOPE)
    set(${xlib_out} OFF PARENT_SCOPE)
    return()
  endif()
  set(${out} "${path}" PARENT_SCOPE)
  get_property(known GLOBAL PROPERTY "M_XLIB_${path}" SET)
  if(NOT known)
    # Marked first, so an include cycle ends.
    set_property(GLOBAL PROPERTY "M_XLIB_${path}" OFF)
    set(reaches OFF)
    file(STRINGS "${path}" direct REGEX "^[ \t]*#[ \t]*include[ \t]*<(X11|GL)/")
    if(direct)
      set(reaches ON)
    else()
      file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inner "${line}")
        _m_header_reaches_xlib("${inner}" "${path}" inner_path inner_xlib)
        if(inner_xlib)
          set(reaches ON)
          break()
        endif()
      endforeach()
    endif()
    set_property(GLOBAL PROPERTY "M_XLIB_${path}" ${reaches})
  endif()
  get_property(reaches GLOBAL PROPERTY "M_XLIB_${path}")
  set(${xlib_out} ${reaches} PARENT_SCOPE)
endfunction()

# Writes the unity batches of <target>'s Xlib sources: each batch first includes the headers of
# ours its sources include that do not reach Xlib or GL, then the sources. The sources compile only
# through their batch.
function(_m_unity_xlib_batches target)
  list(LENGTH ARGN count)
  if(count EQUAL 1)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(count LESS 2)
    return()
  endif()
  set(batch 0)
  set(in_batch 0)
  set(done 0)
  set(headers)
  set(sources_text "")
  foreach(source IN LISTS ARGN)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      _m_header_reaches_xlib("${header}" "${source}" path xlib)
      if(path AND NOT xlib AND NOT path IN_LIST headers)
        list(APPEND headers "${path}")
      endif()
    endforeach()
    string(APPEND sources_text "#include \"${source}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    math(EXPR done "${done} + 1")
    if(in_batch EQUAL M_UNITY_BATCH OR done EQUAL count)
      set(content "")
      foreach(header IN LISTS headers)
        string(APPEND content "#include \"${header}\"\n")
      endforeach()
      string(APPEND content "${sources_text}")
      set(batch_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_xlib_${batch}.cpp")
      file(CONFIGURE OUTPUT "${batch_file}" CONTENT "${content}")
      target_sources(${target} PRIVATE "${batch_file}")
      set_source_files_properties("${batch_file}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      math(EXPR batch "${batch} + 1")
      set(in_batch 0)
      set(headers)
      set(sources_text "")
    endif()
  endforeach()
  set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
  # A batch lists what its sources include: an edited source writes it again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()

# m_unity(<target> [ALONE sources...]): batch the target's sources. These stay alone: a source that
# selects an instruction set or optimisation with `#pragma GCC` (the pragma would reach the sources
# after it), one that includes Xlib or GL headers (their macros, `None`, `Status`, `Bool`, would
# rewrite the next source's names), and the ALONE ones (relative to the target's folder), which
# define a file-local name that a batch-mate defines too. Sources that include Xlib or GL headers
# are batched among themselves, behind every header of ours they include that does not reach Xlib
# or GL: their macros (`None`, `Status`, `Bool`) must not meet our names.
function(m_unity target)
  cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
  if(NOT M_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(alone_sources)
  set(xlib_sources)
  foreach(source IN LISTS ARG_ALONE)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
    list(APPEND alone_sources "${source}")
  endforeach()
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    if(NOT source MATCHES "\\.(cpp|c)$" OR NOT EXISTS "${source}")
      continue()
    endif()
    set(alone OFF)
    if(source IN_LIST alone_sources)
      set(alone ON)
    else()
      file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*pragma[ \t]+GCC[ \t]+(target|optimize|push_options)")
      # Itself or through a header of ours.
      _m_header_reaches_xlib("${source}" "${source}" path xlib)
      # A test-seam source is compiled again on its own (m_add_test_seams, which may come later).
      file(STRINGS "${source}" seam REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/MTestSeam\\.h\"")
      if(hits OR (xlib AND seam))
        set(alone ON)
      elseif(xlib)
        list(APPEND xlib_sources "${source}")
      endif()
    endif()
    if(alone)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  _m_unity_xlib_batches(${target} ${xlib_sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${M_UNITY_BATCH})
  # A batch includes its sources like headers, and GCC then warns of every test fixture in an
  # unnamed namespace; the batch is one translation unit, so no other can see those types. Clang
  # (the fuzz build) has no such warning, and would warn of the unknown option.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# m_add_library(<name> [DEPS libs...] [ALONE sources...]): static library from every .cpp of the
# current folder (subfolders included), public include root at the source tree's top, built in
# unity batches (m_unity; ALONE passes on).
function(m_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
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
  m_unity(${name} ALONE ${ARG_ALONE})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# m_add_test_suite(<name> [DEPS libs...] [THREADS gtest-filter] [ALONE sources...] [EXCLUDE regexes...]):
# one GoogleTest executable from every *.cpp of the current test folder but those whose path
# matches an EXCLUDE regex, built in unity batches (m_unity), each test registered with CTest and
# labelled with the suite's name. The tests the THREADS filter selects ("LockTest*:MThreadTest*") also carry the
# label `threads`: the ThreadSanitizer stage of scripts/test.sh builds the target
# m_thread_suites and runs that label.
function(m_add_test_suite name)
  cmake_parse_arguments(ARG "" "THREADS" "DEPS;ALONE;EXCLUDE" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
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
  m_unity(${name} ALONE ${ARG_ALONE})
  m_link_test_seams(${name} ${ARG_DEPS})
  include(GoogleTest)
  if(ARG_THREADS AND NOT M_SANITIZE)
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
    m_discover_tests(${name} LABELS ${name})
  endif()
endfunction()

# m_discover_tests(<target> LABELS <labels...>): the test program's tests for ctest, each a test
# of its own, with those labels. The sanitizer build has one test per suite instead
# (cmake/MSuiteTests.cmake): there starting a process costs more than most tests.
function(m_discover_tests target)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  include(GoogleTest)
  if(NOT M_SANITIZE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${ARG_LABELS})
    return()
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  string(CONCAT content
         "set(M_TARGET [==[${target}]==])\n"
         "set(M_PROGRAM [==[$<TARGET_FILE:${target}>]==])\n"
         "set(M_LABELS [==[${ARG_LABELS}]==])\n"
         "set(M_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
         "set(M_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt]==])\n"
         "include([==[${CMAKE_SOURCE_DIR}/cmake/MSuiteTests.cmake]==])\n")
  file(GENERATE OUTPUT "${script}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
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

# m_sanitized_at_O1(<target> <sources...>): test sources (relative to the current folder) whose
# loops run the code under test millions of times, exhaustive tables and long streams, where the
# suite's code without optimisation is most of the time under the sanitizers: there they are
# compiled at -O1, each on its own. Only their file-local code is sure to run so: the linker may
# keep another object's copy of an inline function of a shared header. Other builds ignore the call.
function(m_sanitized_at_O1 target)
  if(NOT (M_SANITIZE OR M_TSAN) OR NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  # A source with options of its own stays out of the unity batches.
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -O1)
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
# still missing), so the seams reach the tests and never a shipped program. The fuzz build has them
# too: its targets move the system folders (tools/sandbox).
function(m_add_test_seams library)
  if(NOT M_BUILD_TESTS AND NOT M_FUZZ)
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  # Each stays its own archive member, or the member it shared would clash with the seam object.
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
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
