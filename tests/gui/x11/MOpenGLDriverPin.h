#pragma once

// Mesa's software driver and the LLVM it compiles shaders with keep a few allocations for the
// process's lifetime and are unloaded with the last context, after which the leak checker can no
// longer tell whose they were. Tests that render pin both in memory once a context exists, and
// their leaks are suppressed by module (the suppressions live in MDrawerOpenGLTest.cpp).
void MPinOpenGLDriverForTests();
