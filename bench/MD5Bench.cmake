find_package(OpenSSL REQUIRED)
target_link_libraries(bench_${stem} PRIVATE mio OpenSSL::Crypto)
