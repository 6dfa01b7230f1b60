# SLEEF is only a yardstick for the vector math; nothing else links it.
find_library(M_SLEEF_LIBRARY sleef REQUIRED)
target_link_libraries(bench_${stem} PRIVATE ${M_SLEEF_LIBRARY} m)
