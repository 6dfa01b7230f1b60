# The textured style against bare zlib and FreeType.
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)
target_link_libraries(bench_${stem} PRIVATE mstyles ZLIB::ZLIB Freetype::Freetype)
