#pragma once

// Registers the XML keywords of the lists and installs the value controls' menus; a second call
// does nothing.
void RegisterLists();
