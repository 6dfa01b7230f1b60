#pragma once

#include <string>
#include <vector>

// The update manager's messages, exactly as its boxes show them.
namespace updatetexts {

inline constexpr char const* Success = "Updates has been successfully installed.";
// The same when files of the updates were left out; the notes of which follow.
inline constexpr char const* Partial = "The updates have been installed without some of their files.";
inline constexpr char const* RestartInfo =
    "The update requires the installer to exit. Please run the update installer again later.";
inline constexpr char const* StopQuestion = "Are you sure you want to terminate the installation?";
inline constexpr char const* StopInfo = "Program will terminate as soon as current update is installed.";
inline constexpr char const* StoppedBeforeAny = "The installation has been stopped. No update has been installed.";
// What a stop after the entries named (", "-separated) ends with.
inline std::string StoppedAfter(std::string const& names) {
  return "The installation has been stopped. Installed updates: " + names + ".";
}
// The box of an entry that failed before it was committed: its cause, and that nothing of it is
// left.
inline std::string NotInstalled(std::string const& cause, std::string const& name) {
  return cause + "\n\nThe update \"" + name + "\" has not been installed, and the installation is as it was before it.";
}
// What a result adds for the files the user chose to skip, one a line.
inline std::string Skipped(std::vector<std::string> const& files) {
  std::string text = "\n\nThese files were not installed, as you chose to ignore them:";
  for (std::string const& file : files) text += "\n" + file;
  return text;
}
inline constexpr char const* NoDefinition =
    "Software definition file has not been found. Please reinstall the application.";
inline constexpr char const* Question =
    "No installation has been found on this computer. Would you like to select the installation directory manually?";
inline constexpr char const* NoInstallation = "Sorry, there is no installation present in specified directory.";
inline constexpr char const* Cancelled = "Update installation has been cancelled.";
// The summary while the index is awaited.
inline constexpr char const* Connecting = "Connecting to the update server...";
// The update manager's window once its index has come: the start of a window-script rule.
inline std::string Listed() { return std::string("window updateinstaller @ !") + Connecting + " | "; }

// An installation's recorded time and an update made after it.
inline constexpr char const* Installed = "2030-01-01 00:00:00";
inline constexpr char const* Later = "2031-01-01 00:00:00";

}  // namespace updatetexts
