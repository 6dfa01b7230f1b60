target_link_libraries(bench_${stem} PRIVATE mio)
# libxml2 is the baseline only; nothing else links it. zlib inflates its compressed input.
find_package(LibXml2 REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(bench_${stem} PRIVATE LibXml2::LibXml2 ZLIB::ZLIB)
