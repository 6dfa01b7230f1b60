// MBaseStyle: the library, style files, single masks and bitmaps, and the resource accessors.
#include "styles/MBaseStyle.h"

#include <algorithm>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"

// Keeps the style's resource library, finds style files on disk and hands out pointers into the
// style's own tables. The library comes in through SetResourceLibrary, Load or LoadDefaults; until
// then GetResources throws, and with it Save, LoadStyleAlphaMask and LoadStyleBitmap. The
// accessors at the end never touch the library: they answer from tables that Initialize fills, so
// before it runs they give defaults, such as the opaque white set here.
MBaseStyle::MBaseStyle() {
  for (int i = 0; i <= MStdColor::Blue; ++i) colors[i] = invertedColors[i] = MColor(255, 255, 255, 255);
}

MBaseStyle::~MBaseStyle() { delete library; }

void MBaseStyle::ContentRenderParams::Load(MXmlItem& item) {
  textShadowAlpha = static_cast<unsigned char>(
      MLocale::StringToInteger(item.GetAttribute(MString("textshadowalpha"), MString("100")), 10));
}

// ---- the library ----

MResourceLibrary& MBaseStyle::GetResources() {
  if (!library) MThrow(0, "Style resources have not been loaded.");
  return *library;
}

void MBaseStyle::SetResourceLibrary(MResourceLibrary& replacement) {
  // The same library given again stays; any other one held is the style's and goes.
  if (&replacement == library) return;
  // References taken from GetResources, the header element included, dangle from here on.
  delete library;
  library = &replacement;
}

void MBaseStyle::Load(MStream& stream) {
  // Reads into a separate library first, so a stream that throws leaves the current one in place
  // and frees the half-read one.
  auto loaded = std::make_unique<MResourceLibrary>();
  loaded->Load(stream);
  delete library;
  library = loaded.release();
}

void MBaseStyle::Save(MStream& stream) { GetResources().Save(stream); }

void MBaseStyle::LoadDefaults() {
  try {
    // Initialize sets the window manager before it calls LoadDefaults, so there the manager's
    // module goes first.
    MModule* module = windows && windows->Module ? windows->Module : MModuleInstance;
    if (!module) MThrow(0, "Cannot find requested resource ({0}).", "mstyle");
    SetResourceLibrary(*MLoadModuleLibrary(*module, MString("mstyle")).release());
  } catch (MException&) {
    // The call is virtual, so a derived style can install a library here. The base version needs
    // one already and throws without it, and that exception leaves LoadDefaults.
    MXmlItem empty;
    LoadConfiguration(empty);
  }
}

// ---- style files ----

MString MBaseStyle::GetResourcePath() {
  if (!resourcePath.IsEmpty()) return resourcePath;
  MString const sub("MTexturedStyles");
  MString folder = MModule::GetDataPath_Global(sub);
  if (MFile::IsDirectory(folder)) return folder;
  folder = MModule::GetDataPath_User(sub, 0);
  if (MFile::IsDirectory(folder)) return folder;
  // The last resort is not checked for existence; without a module instance the path is empty.
  return MModuleInstance ? MPathFormat<0>::ExtractPath(MModuleInstance->path) : MString();
}

void MBaseStyle::GetResourceList(MStringList& list) {
  MStringList files;
  MFile::GetFileList(0, 1, MString(), GetResourcePath(), 0, files);
  MStringList styles;
  for (int i = 0; i < files.GetCount(); ++i) {
    if (MLocale::CompareStringsNoCS(MPathFormat<0>::ExtractExtension(files[i]),
                                    MString(MResourceLibrary::StyleFileExt)) == 0)
      styles.Add(files[i]);
  }
  // Ascending by the paths' own characters ("Dark" before "a"), not the listing's case-blind order.
  styles.list.Sort([](MString const& a, MString const& b) {
    // The first differing character decides; when one path begins the other, the shorter goes
    // first.
    int const n = std::min(a.GetLength(), b.GetLength());
    for (int i = 0; i < n; ++i) {
      if (a[i].code != b[i].code) return a[i].code < b[i].code ? -1 : 1;
    }
    return a.GetLength() - b.GetLength();
  });
  // Names are cut only after sorting, so the extension's dot took part: "a b" precedes "a", as a
  // space sorts below a dot. Entries already in the list stay in front.
  for (int i = 0; i < styles.GetCount(); ++i) list.Add(MPathFormat<0>::ExtractFileNameNoExt(styles[i]));
}

void MBaseStyle::LoadStyleAlphaMask(MAlphaMask& mask, MString const& id, char) {
  MResourceLibrary::Item* const item = GetResources().GetIfExists(id);
  if (!item) {
    mask.Clear();
    return;
  }
  try {
    mask.Load(item->GetStream());
  } catch (MException&) {
    // A damaged icon is not worth stopping the style for.
  }
}

void MBaseStyle::LoadStyleBitmap(MBitmap& bitmap, MString const& id, char scale) {
  MResourceLibrary::Item* const item = GetResources().GetIfExists(id);
  if (!item) {
    bitmap.Create(MVector2DT<int>(1, 1));
    bitmap.GetPixels()[0] = MColor(0, 0, 0, 0);
  } else {
    // The format is found by trying. A failure of the JPEG attempt reaches the caller, unlike a
    // damaged mask, which is swallowed.
    try {
      bitmap.LoadTGA(item->GetStream());
    } catch (MException&) {
      bitmap.LoadJPG(item->GetStream());
    }
  }
  if (!scale) return;
  double const low = std::min(resizeX, resizeY);
  double const high = std::max(resizeX, resizeY);
  // One factor outside the range resizes both axes: at 1.25 by 1.5 a 32 by 32 bitmap becomes 40 by
  // 48, while at 1.25 by 1.25 it stays 32 by 32.
  if (low < 1.0 || high + 1e-20 >= 1.5)
    bitmap.ChangeSize(MVector2DT<int>(ConvertStandardX(bitmap.GetWidth()), ConvertStandardY(bitmap.GetHeight())));
}

// ---- resource accessors ----

MAlphaMask* MBaseStyle::GetIcon(MStdIcon::Enum icon, MControl*, MControlState::Set) {
  M_ASSERT(icon >= 0 && icon <= MStdIcon::Book, "no such standard icon");
  return &icons[icon];
}

MBitmap* MBaseStyle::GetBitmap(MStdBitmap::Enum bitmap, MControl*, MControlState::Set) {
  M_ASSERT(bitmap >= 0 && bitmap <= MStdBitmap::Exclamation, "no such standard bitmap");
  return &bitmaps[bitmap];
}

MFont* MBaseStyle::GetFont(MStdFont::Enum font, MControl* control, MControlState::Set) {
  M_ASSERT(font >= 0 && font <= MStdFont::Large4, "no such standard font");
  // The font is shared by all controls, so this also changes it for holders of an earlier pointer.
  // Ask again before drawing each control; a null control leaves the flag as the last one set it.
  if (control) fonts[font].upperCase = control->Flags.UpperCaseText ? 1 : 0;
  return &fonts[font];
}

MCursor* MBaseStyle::GetCursor(MStdCursor::Enum cursor, MControl*, MControlState::Set) {
  M_ASSERT(cursor >= 0 && cursor <= MStdCursor::Hollow, "no such standard cursor");
  return &cursors[cursor];
}

int MBaseStyle::GetMetrics(MStyleMetrics::Enum metric) {
  M_ASSERT(metric >= 0 && metric <= MStyleMetrics::WindowBorderSizeY, "no such style metric");
  return metrics[metric];
}

int MBaseStyle::GetTextShadowAlpha(MControl& control) {
  // As unsigned, a negative kind becomes huge, so one comparison guards both ends of the table.
  unsigned const kind = static_cast<unsigned>(control.ControlType);
  return kind < unsigned(KindCount) ? contentRender[kind].textShadowAlpha : 255;
}
