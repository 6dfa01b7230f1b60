#pragma once

// The installer's X11 tests: the X11 window system with and without openbox, the widgets
// registered, no window script left installed afterwards, and a temporary folder.
#include "installer/script/MSetupScript.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"
// Last: Xlib defines names our headers use.
#include "tests/gui/x11/X11TestSupport.h"

class SetupX11Test : public x11test::ManagedTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    RegisterWidgets();
    RegisterXmlKeywords();
  }
  void TearDown() override {
    MSetupScript::Install(nullptr);
    ManagedTest::TearDown();
  }
  MTempFolder temp;
};
