target_link_libraries(bench_${stem} PRIVATE maudio)
# The baselines are plain loops that the compiler vectorises itself, and Eigen's maps.
target_compile_options(bench_${stem} PRIVATE -O3)
find_package(Eigen3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  target_link_libraries(bench_${stem} PRIVATE Eigen3::Eigen)
  target_compile_definitions(bench_${stem} PRIVATE M_BENCH_EIGEN=1)
endif()
