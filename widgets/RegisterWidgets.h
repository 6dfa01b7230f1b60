#pragma once

// Registers the XML keywords of the widgets with MControl::XmlLoader; a second call does nothing.
void RegisterWidgets();
