#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/MString.h"

// The folder names a path goes through, read as the system reads it: '/' parts them, empty names
// and "." are dropped, and each ".." takes back the name before it (as text: a link on the way is
// not looked at). A ".." above the first name stays at the root of an absolute path; a relative
// path that it would lead above where it starts gives false. Names are bytes and compare exactly.
// Pure functions, for any thread.
bool MNormalPathSteps(std::string_view path, std::vector<std::string>& steps);
// The same for a text, in its UTF-8 form. False also when the text holds a zero character: the
// system would read a shorter path and act on another object.
bool MNormalPathSteps(MString const& path, std::vector<std::string>& steps);
// A text of steps as they are joined by '/', without a leading one.
MString MJoinPathSteps(std::vector<std::string> const& steps);
// Whether a normalized path is the normalized folder or lies below it, compared by whole steps as
// text ("/a/bc" is not below "/a/b"; "/" holds every absolute path). An empty folder holds nothing.
bool MIsAtOrBelow(std::string_view path, std::string_view folder);
