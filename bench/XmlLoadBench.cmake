target_link_libraries(bench_${stem} PRIVATE mio)
# libxml2 is the baseline only; nothing else links it.
find_package(LibXml2 REQUIRED)
target_link_libraries(bench_${stem} PRIVATE LibXml2::LibXml2)
