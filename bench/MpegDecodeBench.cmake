find_package(PkgConfig REQUIRED)
pkg_check_modules(MPEGBENCH REQUIRED IMPORTED_TARGET twolame lame libmpg123)
target_link_libraries(bench_${stem} PRIVATE maudio PkgConfig::MPEGBENCH)
target_include_directories(bench_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/mpadec ${CMAKE_SOURCE_DIR}/tests/audio)
