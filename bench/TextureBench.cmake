# Needs an X server with GLX (run under xvfb-run); GL and GLX for the bare baseline.
find_package(X11 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
target_link_libraries(bench_${stem} PRIVATE mgui X11::X11 OpenGL::GLX OpenGL::OpenGL GLEW::GLEW)
