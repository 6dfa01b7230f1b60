target_link_libraries(bench_${stem} PRIVATE mkernels)
# The conversion baselines are plain loops at -O3.
target_compile_options(bench_${stem} PRIVATE -O3)
