target_link_libraries(bench_${stem} PRIVATE maudio)
# Eigen's maps are the second baseline.
find_package(Eigen3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  target_link_libraries(bench_${stem} PRIVATE Eigen3::Eigen)
  target_compile_definitions(bench_${stem} PRIVATE M_BENCH_EIGEN=1)
endif()
