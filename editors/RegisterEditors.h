#pragma once

// Provides the XML keywords of the editors ("grapheditor", "coloreditor", "colorselectbutton",
// "vector2deditor") to the control registry; a second call does nothing. Call after
// RegisterWidgets() and RegisterLists().
void RegisterEditors();
