#pragma once

// Provides the XML keywords of the editors ("grapheditor", "coloreditor", "colorselectbutton",
// "vector2deditor") to the control registry and installs the piano of the frequency values' text
// editor and the textured style's configuration window; a second call does nothing. Call after
// RegisterWidgets() and RegisterLists().
void RegisterEditors();
