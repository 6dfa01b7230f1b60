target_link_libraries(bench_${stem} PRIVATE minstaller mguiheadless)
# The progress window's texts are measured with the committed test face, never the machine's fonts.
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
