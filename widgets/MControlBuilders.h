#pragma once

#include "gui/MControl.h"
#include "widgets/MEdit.h"
#include "widgets/MStatic.h"

class MPanelGradientBlack;

// The forms of MControl::CreateLabel this layer defines: a static showing a text (single line,
// centred vertically) or an empty edit, each with a label before it.
template <>
MStatic* MControl::CreateLabel<MStatic, MString>(MContent const& label, MString const& id, MString text);
template <>
MStatic* MControl::CreateLabel<MStatic, char const*>(MContent const& label, MString const& id, char const* text);
template <>
MEdit* MControl::CreateLabel<MEdit>(MContent const& label, MString const& id);

// The dark gradient band "gradient" that stands for a window's system caption: the caption in the
// large font, at the top of `window`, with `border` pixels around everything laid out after it.
// The window's caption type becomes "none". The caller holds the window lock as writer.
MPanelGradientBlack* MAddGradientCaption(MControl& window, MContent const& caption, int border);
