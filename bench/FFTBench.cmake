# FFTW (single precision) and KISS FFT are yardsticks for the real FFT only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(M_FFT_PEERS REQUIRED IMPORTED_TARGET fftw3f kissfft-float)
target_link_libraries(bench_${stem} PRIVATE mkernels PkgConfig::M_FFT_PEERS)
