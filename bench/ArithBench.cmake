target_link_libraries(bench_${stem} PRIVATE mkernels)
# The baselines are plain loops that the compiler vectorises itself.
target_compile_options(bench_${stem} PRIVATE -O3)
