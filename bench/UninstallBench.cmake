# The uninstaller on the headless window system, with the test style's font; its registry and
# system folders redirected below the benchmark's folder through the test seams.
target_link_libraries(bench_${stem} PRIVATE minstaller mguiheadless)
list(APPEND bench_seams minstaller)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
