#pragma once

// Installs the widgets' hooks (message boxes, context help, documentation); their XML keywords
// come with lists/MXmlKeywords.h. A second call does nothing.
void RegisterWidgets();
