find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(bench_${stem} PRIVATE mgui PkgConfig::CAIRO)
