#pragma once

#include "gui/MValue.h"
#include "richtext/MContent.h"

// Every content a value produces: left aligned, vertically centred, one line.
inline constexpr char ValueContentAlignment = MContent::SingleLine;
