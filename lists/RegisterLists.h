#pragma once

// Registers the XML keywords of the controls and values (lists/MXmlKeywords.h) and installs the
// menus of the edits and value controls; a second call does nothing.
void RegisterLists();
