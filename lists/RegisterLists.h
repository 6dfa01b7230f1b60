#pragma once

// Registers the XML keywords of the lists; a second call does nothing.
void RegisterLists();
