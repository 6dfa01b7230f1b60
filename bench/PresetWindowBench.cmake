target_link_libraries(bench_${stem} PRIVATE mpresets mguiheadless)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
# libxml2 and zlib are the floors only; nothing else links them here.
find_package(LibXml2 REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(bench_${stem} PRIVATE LibXml2::LibXml2 ZLIB::ZLIB)
