# The transaction's recovery of a planted journal; the journal's read seam samples the heap.
target_link_libraries(bench_${stem} PRIVATE minstaller)
list(APPEND bench_seams minstaller)
