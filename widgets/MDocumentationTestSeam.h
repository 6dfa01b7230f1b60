#pragma once

#include "core/MString.h"

// Test seam of the PDF conversion: the program run in place of /usr/bin/wkhtmltopdf (empty
// restores it). Exists only in test builds (core/MTestSeam.h).
void MSetPdfToolForTests(MString const& program);
