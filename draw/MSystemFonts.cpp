// System fonts: the scan of the font folders, the lookup by family and style, and the answers
// kept in "SystemFonts.cache" in the user data folder.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MTestSeam.h"
#include "draw/MFont.h"
#include "draw/MFontFile.h"
#include "draw/MSystemFontsTestSeam.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

// Constant-initialised, so the list exists before any start-up code; destroyed (emptied) at exit.
constinit MList<MFontDescriptor, MItemType::OwnedPointer> MFont::SystemFonts;
bool MFont::SystemFontsScanned = false;
bool MFont::EnableSystemCache = true;

namespace {

// Where tests put the Linux font folders (empty: the file-system root).
struct FontRoot : MTestSeam<FontRoot, MString> {};

// Families that programs ask for by their usual names, and the Debian faces that stand in.
struct Alias {
  char const* family;
  char const* substitute;
};
constexpr Alias Aliases[] = {
    {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
    {"Helvetica Neue", "Liberation Sans"}, {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},        {"Geneva", "Liberation Sans"},
    {"Lucida Grande", "Liberation Sans"},  {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},         {"Georgia", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},    {"Courier", "Liberation Mono"},
    {"Monaco", "Liberation Mono"},         {"Menlo", "Liberation Mono"},
};

// The system font list's end step, run by MFontLibrary::Close before FreeType ends.
void ForgetSystemFonts() {
  MFont::SystemFonts.Clear(false, true);
  // A later module in the same process scans again instead of finding an empty list.
  MFont::SystemFontsScanned = false;
}

struct InstallCloseStep {
  InstallCloseStep() { MFontLibrary::BeforeClose = &ForgetSystemFonts; }
} installCloseStep;

MString RequestKey(MString const& name, char bold, char italic) {
  MString key;
  for (int i = 0; i < name.GetLength(); ++i) {
    unsigned short const c = name[i].code;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      key.Insert(key.GetLength(), MChar(c));
  }
  key << (bold ? "B" : "0") << (italic ? "I" : "0");
  return key;
}

MString CachePath() {
  if (!MModuleInstance) return MString();
  // Kept only in a data folder the user has already: a program's first start (an installer left
  // at its first page) makes no folder in the home for a cache.
  if (!MFile::IsDirectory(MFile::SystemPath::Locate(MFile::SystemPath::UserData))) return MString();
  return MModuleInstance->GetDataPath_File_User(MString("SystemFonts.cache"), 0);
}

// The folders the scan reads, in its order. Without `create` the data folder's "Fonts" is only
// named, not created: checking a path against the folders needs their names alone.
MStringList FontFolders(bool create = true) {
  MStringList folders;
  folders.Add(MFile::SystemPath::Get(MFile::SystemPath::Fonts));
  for (char const* fixed : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    MString folder(fixed);
    if (!FontRoot::Get().IsEmpty()) folder = MPathFormat<0>::AppendPath(FontRoot::Get(), folder);
    folders.Add(folder);
  }
  folders.Add(MFile::GetCorrectPath(MString("~/.local/share/fonts")));
  MString const fonts("Fonts");
  folders.Add(create ? MModule::GetDataPath_Global(fonts)
                     : MFile::GetCorrectPath(MPathFormat<0>::AppendPath(
                           MFile::SystemPath::Get(MFile::SystemPath::Data), fonts)));
  return folders;
}

// Whether a path from the cache names a regular file below one of the scanned folders. The cache
// is the user's to write: anything else (a FIFO that would block, a device, a file elsewhere that
// root should not open, a link) is answered by a scan instead.
bool IsUsableCachedFont(MString const& path, struct stat& identity) {
  MCHARBuffer const utf8 = path.GetUTF8(true);
  std::string const text = utf8.GetBytes() ? utf8.GetBytes() : "";
  if (text.find("/../") != std::string::npos || text.find("/./") != std::string::npos) return false;
  MStringList const folders = FontFolders(false);
  bool inside = false;
  for (int i = 0; i < folders.GetCount() && !inside; ++i) {
    MCHARBuffer const folder = folders[i].GetUTF8(true);
    std::string prefix = folder.GetBytes() ? folder.GetBytes() : "";
    if (prefix.empty()) continue;
    if (prefix.back() != '/') prefix += '/';
    inside = text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
  }
  if (!inside) return false;
  int const fd = MOpenFontFile(path, false);
  if (fd < 0) return false;
  bool const known = fstat(fd, &identity) == 0;
  close(fd);
  return known;
}

// The cache file as last read or written, kept while the file is the same object (device and
// inode) with the same size and modification time: a style asks for several fonts in a row, and another process
// may edit the file between two of them.
struct CacheMemo {
  // A request the cache answered, and the font file checked for it then.
  struct Answer {
    MString key;
    MString filePath;
    dev_t device;
    ino_t inode;
  };

  struct stat identity {};
  MXmlItem item;
  bool valid = false;
  std::vector<Answer> answers;

  static bool Identify(MString const& path, struct stat& out) {
    MCHARBuffer const utf8 = path.GetUTF8(true);
    return utf8.GetBytes() && stat(utf8.GetBytes(), &out) == 0 && S_ISREG(out.st_mode);
  }
  bool Matches(struct stat const& now) const {
    return valid && identity.st_dev == now.st_dev &&
           identity.st_ino == now.st_ino && identity.st_size == now.st_size &&
           identity.st_mtim.tv_sec == now.st_mtim.tv_sec && identity.st_mtim.tv_nsec == now.st_mtim.tv_nsec;
  }
  // `seen`: the file's identity before it was read, so that a change during the read shows.
  void Remember(struct stat const& seen, MXmlItem const& contents) {
    identity = seen;
    item = contents;
    valid = true;
    answers.clear();
  }
  void Forget() {
    valid = false;
    answers.clear();
  }
  // The file of an answer given before while the cache is unchanged and the path still names the
  // regular file checked then (no link): a style asks for the same few fonts each time.
  MString const* Find(MString const& path, MString const& key) const {
    struct stat now {};
    if (!Identify(path, now) || !Matches(now)) return nullptr;
    for (Answer const& answer : answers) {
      if (MLocale::CompareStringsNoCS(answer.key, key) != 0) continue;
      MCHARBuffer const utf8 = answer.filePath.GetUTF8(true);
      struct stat font {};
      if (!utf8.GetBytes() || lstat(utf8.GetBytes(), &font) != 0 || !S_ISREG(font.st_mode) ||
          font.st_dev != answer.device || font.st_ino != answer.inode)
        return nullptr;
      return &answer.filePath;
    }
    return nullptr;
  }
};

CacheMemo& Memo() {
  static CacheMemo memo;
  return memo;
}

// Reads the cache file into `cache`, from the memo while the file is unchanged. False when there
// is no readable cache.
bool LoadCache(MString const& path, MXmlItem& cache) {
  CacheMemo& memo = Memo();
  struct stat now {};
  bool const regular = CacheMemo::Identify(path, now);
  if (!regular && !MFile::Exists(path)) return false;
  if (regular && memo.Matches(now)) {
    cache = memo.item;
    return true;
  }
  memo.Forget();
  try {
    cache.Load(path);
  } catch (MException&) {
    return false;
  }
  if (regular) memo.Remember(now, cache);
  return true;
}

// Index of an entry of the family in the sorted list, or -1.
int FindFamily(MString const& name) {
  return MFont::SystemFonts.BinarySearch(name, [](MFontDescriptor* const& d, MString const& key) {
    return MLocale::CompareStringsNoCS(d->familyName, key);
  });
}

}  // namespace

#if M_TEST_SEAMS
void MSetFontFolderRootForTests(MString const& root) {
  FontRoot::Set(root);
  // Cached answers were checked against the folders of the old root.
  Memo().Forget();
}
#endif

void MFont::Close() { MFontLibrary::Close(); }

void MFont::ReScanSystemFonts() {
  MGuarded("MFont::ReScanSystemFonts", [] {
    MFileFilter filter;
    filter.Add(MString(), MString("ttf;otf"));
    MStringList const folders = FontFolders();
    MStringList files;
    for (int i = 0; i < folders.GetCount(); ++i) MFile::GetFileList(0, 1, MString(), folders[i], 1, files, &filter);
    for (int i = 0; i < files.GetCount(); ++i) {
      int const fd = MOpenFontFile(files[i], true);
      if (fd < 0) continue;
      FT_Face face = nullptr;
      if (MOpenFontFace(static_cast<FT_Library>(Library), fd, &face) != 0) continue;
      auto* descriptor = new MFontDescriptor();
      descriptor->filePath = files[i];
      bool named = MGuarded("MFont::ReScanSystemFonts", [&] { descriptor->SetFace(face); });
      FT_Done_Face(face);
      if (!named) {
        delete descriptor;
        continue;
      }
      SystemFonts.Add(descriptor);
    }
    SystemFonts.Sort([](MFontDescriptor* const& a, MFontDescriptor* const& b) { return a->Compare(*b); });
  });
}

void MFont::GetSystemFontDescriptor(MString const& name, char bold, char italic, char fallback, MFontDescriptor& out) {
  const MString key = RequestKey(name, bold, italic);
  MString cachePath;
  MXmlItem cache;
  bool cacheLoaded = false;
  if (EnableSystemCache) {
    cachePath = CachePath();
    bool answered = false;
    if (MString const* kept = cachePath.IsEmpty() ? nullptr : Memo().Find(cachePath, key)) {
      out.filePath = *kept;
      answered = true;
    } else {
      if (!cachePath.IsEmpty()) cacheLoaded = LoadCache(cachePath, cache);
      // A cached file that is gone or unusable is answered anew, and its entry replaced below.
      struct stat font {};
      if (cacheLoaded && cache.HasAttribute(key) && IsUsableCachedFont(cache.GetAttribute(), font)) {
        out.filePath = cache.GetAttribute();
        answered = true;
        // The memo holds this cache file's contents after a successful load.
        CacheMemo& memo = Memo();
        if (memo.valid) memo.answers.push_back(CacheMemo::Answer{key, out.filePath, font.st_dev, font.st_ino});
      }
    }
    if (answered) {
      out.familyName = name;
      out.style =
          static_cast<unsigned char>((out.style & ~(Bold | Italic)) | (bold ? Bold : 0) | (italic ? Italic : 0));
      return;
    }
  }
  if (!SystemFontsScanned) {
    SystemFontsScanned = true;
    ReScanSystemFonts();
  }
  int index = FindFamily(name);
  if (index < 0) {
    for (Alias const& alias : Aliases) {
      if (MLocale::CompareStringsNoCS(name, MString(alias.family)) == 0) {
        index = FindFamily(MString(alias.substitute));
        break;
      }
    }
  }
  if (index < 0) MThrow(0, "Font {0} was not found in the system.", name);
  MString const family = SystemFonts[index]->familyName;
  while (index > 0 && MLocale::CompareStringsNoCS(SystemFonts[index - 1]->familyName, family) == 0) --index;
  unsigned char const wanted = static_cast<unsigned char>((bold ? Bold : 0) | (italic ? Italic : 0));
  MFontDescriptor const* found = nullptr;
  for (int i = index; i < SystemFonts.GetCount(); ++i) {
    MFontDescriptor const* d = SystemFonts[i];
    if (MLocale::CompareStringsNoCS(d->familyName, family) != 0) break;
    if ((d->style & (Bold | Italic)) == wanted) {
      found = d;
      break;
    }
  }
  if (!found) {
    if (!fallback) MThrow(0, "Font {0} was not found in the system with correct styles.", name);
    found = SystemFonts[index];
  }
  out.filePath = found->filePath;
  out.familyName = found->familyName;
  out.style = found->style;
  if (EnableSystemCache && !cachePath.IsEmpty()) {
    MGuarded("GetSystemFontDescriptor save cache", [&] {
      if (!cacheLoaded) {
        cache = MXmlItem();
        cache.SetName(MString("MSystemFontCache"));
      }
      cache.SetAttribute(key, out.filePath);
      Memo().Forget();
      cache.Save(cachePath, 0, MString("utf-8"));
      struct stat written {};
      if (CacheMemo::Identify(cachePath, written)) Memo().Remember(written, cache);
    });
  }
}
