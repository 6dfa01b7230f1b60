find_package(PkgConfig REQUIRED)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
find_package(X11 REQUIRED)
target_link_libraries(bench_${stem} PRIVATE mgui PkgConfig::GLFW X11::X11 X11::Xtst)
