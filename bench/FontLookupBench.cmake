find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(bench_${stem} PRIVATE mgui PkgConfig::FONTCONFIG)
