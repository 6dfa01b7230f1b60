target_link_libraries(bench_${stem} PRIVATE maudio)
# FFTW (single precision) is the yardstick for the FFT convolution only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(M_SMOOTH_PEERS REQUIRED IMPORTED_TARGET fftw3f)
target_link_libraries(bench_${stem} PRIVATE PkgConfig::M_SMOOTH_PEERS)
