# Configures the tree as a build without tests and fails when that build would make a program
# that needs the program sandbox: without test seams there is none, and such a program would
# write the machine's own /Library. The shipped installer must still be there.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DM_BUILD_TESTS=OFF
                        -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a build without tests does not configure: ${err}")
endif()
file(READ ${BINARY}/build.ninja rules)
if(NOT rules MATCHES "\nbuild setup[.]bin:")
  message(FATAL_ERROR "a build without tests has no setup.bin")
endif()
foreach(program meditorgallery mpresetprobe msiggenprobe maudioprobe mkstyle mkpayload bench_)
  if(rules MATCHES "\nbuild [^\n:]*/${program}[^\n/:]*:")
    message(FATAL_ERROR "a build without tests builds ${program}, which needs the program sandbox")
  endif()
endforeach()
