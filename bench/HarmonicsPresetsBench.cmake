target_link_libraries(bench_${stem} PRIVATE meditors mguiheadless)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
# zlib on the presets' own texts is the floor only.
find_package(ZLIB REQUIRED)
target_link_libraries(bench_${stem} PRIVATE ZLIB::ZLIB)
