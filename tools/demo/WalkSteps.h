#pragma once

// The steps of a walk that did not happen. Every rule of the demo's walk script is a step: the
// transcript shows it fired ("rule N ..."), and a screenshot step's picture lies in the folder of
// pictures under its file name. A rule that never played (its window never appeared) or a
// picture that is missing makes the walk fail, named here by the rule's number and line.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace walksteps {

inline std::string Trimmed(std::string const& text) {
  std::size_t const start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// One message per missed step; none when the walk was whole. The rules are numbered as the window
// script player numbers them: every line after the window system's that is no comment, no
// "transcript" and no "limit" line.
inline std::vector<std::string> MissedSteps(std::string const& script, std::string const& transcript,
                                            std::string const& pictures) {
  std::vector<std::string> missed;
  std::istringstream lines(script);
  bool system = false;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (!system) {
      system = true;
      continue;
    }
    if (line.rfind("transcript ", 0) == 0 || line.rfind("limit ", 0) == 0) continue;
    ++number;
    std::string const step = "step " + std::to_string(number) + " \"" + line + "\"";
    std::string const fired = "rule " + std::to_string(number) + " ";
    bool played = transcript.rfind(fired, 0) == 0 || transcript.find("\n" + fired) != std::string::npos;
    if (!played) {
      missed.push_back(step + " did not happen: no window it names was met");
      continue;
    }
    // "window ... | screenshot | path": the picture under the path's file name.
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) parts.push_back(Trimmed(field));
    if (parts.size() < 3 || parts[1] != "screenshot") continue;
    std::string const name = std::filesystem::path(parts[2]).filename().string();
    std::error_code error;
    auto const size = std::filesystem::file_size(std::filesystem::path(pictures) / name, error);
    if (error || size == 0) missed.push_back(step + " wrote no picture " + name);
  }
  return missed;
}

}  // namespace walksteps
