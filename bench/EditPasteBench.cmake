target_link_libraries(bench_${stem} PRIVATE mwidgets mguiheadless)
# Text is measured with the committed test face, never the machine's fonts.
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
