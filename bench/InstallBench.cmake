# The processing engine on the headless window system, with the test style's font.
find_package(GTest REQUIRED)
target_link_libraries(bench_${stem} PRIVATE minstaller mguiheadless mpayloadwriter GTest::gtest)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
