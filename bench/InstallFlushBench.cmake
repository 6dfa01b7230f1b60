# The processing engine in a shown X11 window with the program's style; needs an X server.
find_package(GTest REQUIRED)
find_package(X11 REQUIRED)
target_link_libraries(bench_${stem} PRIVATE minstaller mguiheadless mpayloadwriter X11::X11 GTest::gtest)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
