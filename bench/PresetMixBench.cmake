target_link_libraries(bench_${stem} PRIVATE mpresets mguiheadless)
# libxml2 and zlib are the floors only; nothing else links them here.
find_package(LibXml2 REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(bench_${stem} PRIVATE LibXml2::LibXml2 ZLIB::ZLIB)
# The progress window's texts are measured with the committed test face, never the machine's fonts.
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
