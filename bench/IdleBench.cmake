find_package(PkgConfig REQUIRED)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
target_link_libraries(bench_${stem} PRIVATE mgui PkgConfig::GLFW)
