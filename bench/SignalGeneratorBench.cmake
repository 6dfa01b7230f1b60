target_link_libraries(bench_${stem} PRIVATE mgenerators)
# FFTW's inverse real transform of 8192 points is the floor of a render of the harmonic table.
find_package(PkgConfig REQUIRED)
pkg_check_modules(M_SIGGEN_FFTW REQUIRED IMPORTED_TARGET fftw3f)
target_link_libraries(bench_${stem} PRIVATE PkgConfig::M_SIGGEN_FFTW)
