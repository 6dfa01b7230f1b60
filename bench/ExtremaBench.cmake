target_link_libraries(bench_${stem} PRIVATE mkernels)
# The plain loops the kernels are compared with get the compiler's best effort.
target_compile_options(bench_${stem} PRIVATE -O3)
