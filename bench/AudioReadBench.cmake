# The audio readers against libsndfile on the same files (libsndfile1-dev, benchmark only).
target_link_libraries(bench_${stem} PRIVATE maudio maudiofixtures)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(bench_${stem} PRIVATE PkgConfig::SNDFILE)
