#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "draw/opengl/MDrawerOpenGL.h"
#include "draw/opengl/MOpenGLTestSeam.h"

#include "MOpenGLDriverPin.h"

#include <GL/glew.h>
#include <GL/glx.h>

// A fixture with one double-buffered window and its own current GLX context, the way the window
// system sets one up around a paint. The window is never mapped: it must not cover the windows of
// suites running beside it. Every OpenGL seam is neutral before and after each test.
class MOpenGLWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    ASSERT_NE(visual, nullptr);
    Window const root = RootWindow(display, DefaultScreen(display));
    XSetWindowAttributes wa{};
    wa.colormap = colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    window =
        XCreateWindow(display, root, 0, 0, 200, 150, 0, visual->depth, InputOutput, visual->visual, CWColormap, &wa);
    XSync(display, False);
    context = glXCreateContext(display, visual, nullptr, True);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(glXMakeCurrent(display, window, context));
    MPinOpenGLDriverForTests();
    ResetSeams();
    MResetOpenGLCountersForTests();
  }
  void TearDown() override {
    ResetSeams();
    if (!display) return;
    glXMakeCurrent(display, None, nullptr);
    if (context) glXDestroyContext(display, context);
    if (window) XDestroyWindow(display, window);
    if (colormap) XFreeColormap(display, colormap);
    if (visual) XFree(visual);
    XCloseDisplay(display);
  }

  static void ResetSeams() {
    MDrawerOpenGL::NPOTTexturesSupported = 1;
    MSetOpenGLMaxTextureSizeForTests(0);
    MSetOpenGLFrameBufferExtensionForTests(0);
    MSetOpenGLFrameBufferIncompleteForTests(false);
    MSetOpenGLTextureErrorForTests(false);
    MSetOpenGLCaptureForTests(false);
  }

  Display* display = nullptr;
  XVisualInfo* visual = nullptr;
  Colormap colormap = 0;
  Window window = 0;
  GLXContext context = nullptr;
};
