# Needs an X server (run under xvfb-run); Xlib reads the painted window back for nothing, it only
# synchronises with the server.
find_package(X11 REQUIRED)
target_link_libraries(bench_${stem} PRIVATE mgui X11::X11)
