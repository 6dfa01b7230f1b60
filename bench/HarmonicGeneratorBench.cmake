target_link_libraries(bench_${stem} PRIVATE mgenerators)
# FFTW's forward real transform of 8192 points is the floor of the analysis of one period.
find_package(PkgConfig REQUIRED)
pkg_check_modules(M_HARMGEN_FFTW REQUIRED IMPORTED_TARGET fftw3f)
target_link_libraries(bench_${stem} PRIVATE PkgConfig::M_HARMGEN_FFTW)
