target_link_libraries(bench_${stem} PRIVATE minstaller mguiheadless)
# The update server's port is moved off 80 through the test seam.
list(APPEND bench_seams minstaller)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
