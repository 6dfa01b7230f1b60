#pragma once

// Provides the XML keywords of the editors ("grapheditor", "vector2deditor", "coloreditor",
// "colorselectbutton") to the control registry; a second call
// does nothing. Call after RegisterWidgets() and RegisterLists().
void RegisterEditors();
