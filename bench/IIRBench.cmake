target_link_libraries(bench_${stem} PRIVATE mkernels)
# The baselines are plain scalar filter loops compiled at -O3.
target_compile_options(bench_${stem} PRIVATE -O3)
