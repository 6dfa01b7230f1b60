find_package(CURL REQUIRED)
target_link_libraries(bench_${stem} PRIVATE mio CURL::libcurl)
