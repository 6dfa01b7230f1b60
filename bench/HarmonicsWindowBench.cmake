target_link_libraries(bench_${stem} PRIVATE meditors mguiheadless maudiofixtures)
target_compile_definitions(bench_${stem} PRIVATE M_FONT_FIXTURE="${CMAKE_SOURCE_DIR}/tests/draw/fixtures/DejaVuSansMono.ttf")
# FFTW's forward real transform of 8192 points is the floor of the table's analysis.
find_package(PkgConfig REQUIRED)
pkg_check_modules(M_HARMWIN_FFTW REQUIRED IMPORTED_TARGET fftw3f)
target_link_libraries(bench_${stem} PRIVATE PkgConfig::M_HARMWIN_FFTW)
