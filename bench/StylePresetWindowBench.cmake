target_link_libraries(bench_${stem} PRIVATE mpresets mguiheadless)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
# zlib is the floor only; nothing else links it here.
find_package(ZLIB REQUIRED)
target_link_libraries(bench_${stem} PRIVATE ZLIB::ZLIB)
