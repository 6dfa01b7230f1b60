// MTexturedStyle: the choice of the style file (named style, the screen-size rules of
// "settings.xml", the first file of the folder) and the configuration key "Style".
#include <cmath>
#include <limits>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "styles/MStyleNumbers.h"
#include "styles/MTexturedStyle.h"

char const* const MTexturedStyleSizes::Names[MTexturedStyleSizes::Count] = {"80%",  "90%",  "100%", "120%", "140%",
                                                                           "160%", "180%", "200%", "250%"};
// Entry i belongs to Names[i], so both tables must change together. The values must stay
// ascending, because IndexOf takes the first one that is large enough.
int const MTexturedStyleSizes::Sizes[MTexturedStyleSizes::Count] = {80, 90, 100, 120, 140, 160, 180, 200, 250};

// Rounds the percentage half up and takes the first size not below it: 1.0 gives index 2 (100%),
// 1.1 gives index 3 (120%). A factor above 250% matches no entry and gets index 2.
int MTexturedStyleSizes::IndexOf(double factor) {
  double const percent = factor * 100;
  double const whole = std::floor(percent);
  double const rounded = percent - whole >= 0.5 ? whole + 1 : whole;
  for (int i = 0; i < Count; ++i)
    if (rounded <= Sizes[i]) return i;
  return 2;
}

namespace {

// Screen size when there is no window manager to ask.
constexpr int FallbackScreenWidth = 1024;
constexpr int FallbackScreenHeight = 748;

// The style file of a name, or empty when the name cannot be a file of the folder: the name comes
// from user-writable settings and the elevated installer reads it, so it must not climb out.
MString StyleFilePath(MString const& folder, MString const& name) {
  // The copy serves only the empty and dots tests; the path below is built from the name as it was
  // given.
  MString trimmed = name;
  trimmed.CutOff();
  bool dots = true;  // "." and ".." name the folder and its parent
  for (int i = 0; i < trimmed.GetLength(); ++i) dots = dots && trimmed[i].code == '.';
  if (trimmed.IsEmpty() || (dots && trimmed.GetLength() <= 2)) return MString();
  for (int i = 0; i < name.GetLength(); ++i) {
    // With either separator in it the name would be more than one path component, so "a/b" gives
    // an empty path, which callers take as no file.
    unsigned short const c = name[i].code;
    if (c == 0 || c == '/' || c == '\\') return MString();
  }
  MString file = name;
  file << "." << MResourceLibrary::StyleFileExt;
  return MPathFormat<0>::AppendPath(folder, file);
}

MVector2DT<int> ScreenSize() {
  if (!MWindowsInstance || !MWindowsInstance->WindowSystem) {
    return MVector2DT<int>(FallbackScreenWidth, FallbackScreenHeight);
  }
  MRectT<int> const r = MWindowsInstance->WindowSystem->GetScreenRect(nullptr);
  // The edges are inclusive: 0..1919 is a width of 1920.
  return MVector2DT<int>(r.right - r.left + 1, r.bottom - r.top + 1);
}

void ListFiles(MString const& folder, char const* extension, MStringList& files) {
  MFileFilter filter;
  filter.Add(MString(), MString(extension));
  MFile::GetFileList(0, 1, folder, folder, 0, files, &filter);
}

}  // namespace

// An exception from opening or loading passes to LoadConfiguration, which uses it to go on to its
// next source.
void MTexturedStyle::LoadStyleFile(MString const& path) {
  MFileStream stream(path, OpenRead);
  Load(stream);
}

MTexturedStyle::TexturedConfigurationHook MTexturedStyle::TexturedConfigurationWindow = nullptr;

bool MTexturedStyle::ShowConfiguration(MControl* parent) {
  return TexturedConfigurationWindow ? TexturedConfigurationWindow(*this, parent) : false;
}

// Tries three sources in turn: the named file, the rules and the first file found. The base
// class's part runs only after the style file has loaded, and an exception from it also leads on
// to the next source. The last source has no try block, so its failure reaches the caller.
void MTexturedStyle::LoadConfiguration(MXmlItem& settings) {
  MString const folder = GetResourcePath();
  styleName = settings.GetAttribute(MString("Style"), MString());
  if (styleName.IsEmpty()) styleName = defaultStyleName;

  MString const named = StyleFilePath(folder, styleName);
  if (!named.IsEmpty() && MFile::Exists(named)) {
    try {
      LoadStyleFile(named);
      MBaseStyle::LoadConfiguration(settings);
      return;
    } catch (MException const&) {
    } catch (...) {
      MReportSystemException("Load style");
    }
  }

  try {
    MXmlItem rules;
    rules.Load(MPathFormat<0>::AppendPath(folder, MString("settings.xml")));
    MVector2DT<int> const screen = ScreenSize();
    // A missing MaxX or MaxY reads as this value and so never rules an entry out. With MaxX at
    // 1280, a screen 1920 wide skips the entry and one 1280 wide still fits.
    int constexpr NoLimit = std::numeric_limits<int>::max();
    MString const entryName("Default");
    for (int i = 0; i < rules.GetSubItemCount(); ++i) {
      MXmlItem& entry = *rules.GetSubItemAt(i);
      if (!entry.IsNamed(entryName)) continue;
      if (screen.x > MStyleNumbers::ReadInteger(entry, "MaxX", NoLimit)) continue;
      if (screen.y > MStyleNumbers::ReadInteger(entry, "MaxY", NoLimit)) continue;
      MString const path = StyleFilePath(folder, entry.GetValue());
      if (path.IsEmpty()) continue;
      styleName = entry.GetValue();
      LoadStyleFile(path);
    }
    MBaseStyle::LoadConfiguration(settings);
    return;
  } catch (MException const&) {
  }

  MStringList files;
  ListFiles(folder, MResourceLibrary::StyleFileExt, files);
  // The general resource extension is tried only when no file has the style extension.
  if (files.GetCount() == 0) ListFiles(folder, MResourceLibrary::FileExt, files);
  if (files.GetCount() == 0) MThrow(0, "No styles are available. Please reinstall the software.");
  // The name is kept without folder and extension, the form StyleFilePath expects when
  // SaveConfiguration's value is read back.
  styleName = MPathFormat<0>::ExtractFileNameNoExt(files[0]);
  LoadStyleFile(MPathFormat<0>::AppendPath(folder, files[0]));
  MBaseStyle::LoadConfiguration(settings);
}

void MTexturedStyle::SaveConfiguration(MXmlItem& settings) {
  MBaseStyle::SaveConfiguration(settings);
  // After a fallback this is the name of the style chosen instead, not the one that was asked for.
  settings.SetAttribute(MString("Style"), styleName);
}
