#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "core/MChar.h"
#include "core/MString.h"

class MBitmap;
class MFileFilter;
class MXmlItem;

// The framework's way to the file system: static functions only, never instantiated.
//
// Paths are texts with '/' separators. Every function passes the paths it is given through
// GetCorrectPath first, so "~" (from HOME), relative texts and '\' separators are accepted. The
// system receives the UTF-8 form; a text holding a zero character names no object.
//
// The tree functions (Copy, CopyExcept, Move, Delete and the listings below them) never follow
// symbolic links: a link is copied, moved or deleted as a link, nothing descends into a linked
// folder, and a link standing in the target tree where the source has a folder (the target
// itself included) is refused ("Could not create path"). The single-object tests (Exists,
// IsDirectory) look through a link at its target.
//
// Whatever writes, changes modes or deletes reaches its object from the root folder step by step
// without following a link, so that a link planted in a folder someone else can write cannot
// redirect it; only links the system put in folders that root alone may write (a home folder
// that is a link in /home, /var/lock) are followed. "." and ".." steps are resolved as text
// first, and Delete and Move refuse a path whose last step is "." or "..". Reading follows links.
// Files and folders that these functions create get mode 0755, set through their own
// descriptors; below the invoking user's home an elevated process hands them to that user.
//
// Failures throw MException with code 0 and the translated message. Nothing is synchronised; the
// working folder is process-wide.
class MFile {
public:
  class HeldFolder;
  MFile() = delete;

  static char const* const PostfixEXE;             // ".app"
  static char const* const ExtensionEXE;           // "app"
  static char const* const DirectoryIconFileName;  // ".directoryicon"
  static char const* const AudioFileMask;          // "wav;mp3;flac"
  static MChar const PATHSeparator;                // ':' between the entries of PATH

  class Iterator;
  class GetFileListProgress;
  struct SystemPath;

  // The absolute path: empty gives "/", '\' becomes '/', one trailing '/' is dropped, a leading
  // "~" becomes HOME and a relative text is put below the working folder. "." and ".." stay.
  static MString GetCorrectPath(MString path);
  // An object (of any kind, a dangling link included) is there.
  static bool Exists(MString const& path);
  // A folder, or a link to one, is there.
  static bool IsDirectory(MString const& path);
  static bool IsFile(MString const& path);
  // A folder's icon: the folder and then each parent (the root not included) is searched for a
  // DirectoryIconFileName that loads as PNG; a load that fails goes on with the parent, and so
  // does a file over 1 MiB or a picture wider or higher than 1024 (refused undecoded). Nothing
  // happens for a path that is not a folder or when no icon loads (a found icon that opened but
  // did not decode has cleared the bitmap). Only regular files are read, without blocking. The
  // last argument is not used. Defined in the GUI library, next to the PNG loader.
  static void GetFileIcon(MString const& path, MBitmap& bitmap, int unused);
  // Throws "Could not get the current folder." when the system cannot tell it (it was deleted).
  static MString GetCurrentPath();
  // A refusal of the system is ignored.
  static void SetCurrentPath(MString const& path);

  // Whether a name read from a file (a payload header, an index, a state file) may be put below a
  // folder: a relative path of '/'-separated steps, none of them empty, "." or "..", without '\'
  // (another system's separator) and without a zero character. Everything that writes a file
  // under such a name checks it here first.
  static bool IsValidStoredName(MString const& name);
  // Whether a name typed for one entry of a folder stays that entry: a stored name of one step
  // (no '/'), so that it can neither climb out of the folder nor name the folder itself.
  static bool IsValidEntryName(MString const& name);

  // Creates the last folder of the path; its parent must exist.
  static void CreateDir(MString const& path);
  // Creates every missing folder along the path.
  static void CreatePath(MString const& path);
  // CreatePath, keeping the folder open for what is made below it.
  static HeldFolder CreateAndHoldPath(MString const& path);
  // The folder `name` (a stored name: one or more steps, see IsValidStoredName) below an open
  // folder, each missing step made from its parent's descriptor as CreatePath makes it, instead of
  // walking from the root again. Throws "Could not create path \"{0}\"." with the path up to the
  // step that failed.
  static HeldFolder CreateAndHoldBelow(HeldFolder const& parent, MString const& name);
  // An existing folder held open, reached as DeleteFile reaches the folder of a file in it: the
  // calls below on the held folder act as the same calls by path would have acted when it was
  // held. Not open when the folder cannot be reached (nothing is created).
  static HeldFolder HoldPath(MString const& path);
  // Exists and DeleteFile for an entry (one step, see IsValidEntryName) of a held folder, asked
  // of the folder's descriptor: no walk, and a link at the entry is seen, never followed.
  static bool Exists(HeldFolder const& folder, MString const& name);
  static void DeleteFile(HeldFolder const& folder, MString const& name);
  // Sets the permission bits; nothing happens when the path names nothing (or a link).
  static void SetFileAttributes(MString const& path, int mode);

  // Copies one file's content; an existing target file is replaced.
  static void CopyFile(MString const& source, MString const& target);
  // Copies a file, a link or a whole folder tree.
  static void Copy(MString const& source, MString const& target);
  // Copies the listed entries (relative paths, each folder before its content) of a folder.
  static void Copy(MString const& source, MString const& target, MStringList const& relativePaths);
  // Copies a folder tree without the entries whose relative paths are excluded (ignoring case;
  // excluding a folder does not exclude its content).
  static void CopyExcept(MString const& source, MString const& target, MStringList const& excluded);
  // Renames and/or moves within a volume; never replaces an existing object.
  static void Rename(MString const& source, MString const& target);
  // Moves a file (by copying when renaming fails, so also onto an existing file and across
  // volumes) or a folder tree entry by entry. Refuses the root folder.
  static void Move(MString const& source, MString const& target);
  // Deletes a file (or a link, or another non-folder object).
  static void DeleteFile(MString const& path);
  // Deletes an empty folder.
  static void DeleteDir(MString const& path);
  // Deletes a file or a whole folder tree, innermost entries first. Refuses the root folder.
  static void Delete(MString const& path, char unused = 0);
  // Creates a symbolic link at linkPath pointing to target (an address, holding "://", as written).
  static void CreateLink(MString target, MString linkPath, MString const& unused1 = MString(),
                         MString const& unused2 = MString());
  // Deletes path + ".url" when that exists, else the path.
  static void DeleteLink(MString const& path);

  // Appends the entries below path to list (never cleared). With an empty base they come out as
  // absolute paths, otherwise relative to base. A non-recursive listing sorts the whole list
  // ignoring case; a recursive one puts each folder before its content, in the system's order.
  // A path that names nothing adds nothing. A link is an entry of its own, never entered; with
  // linkedFolders (what a user browses) a link to a folder is listed as a folder, still not
  // entered by a recursive listing.
  static void GetFileList(char includeFolders, char includeFiles, MString base, MString path, char recursive,
                          MStringList& list, MFileFilter const* filter = nullptr,
                          GetFileListProgress* progress = nullptr, char linkedFolders = 0);
  static void GetFileListRecursed(char includeFolders, char includeFiles, MString const& folder, MString const& prefix,
                                  char recursive, MStringList& list, MFileFilter const* filter,
                                  GetFileListProgress* progress, char linkedFolders = 0);
  // Appends the mount points of the mounted volumes ("/" first among them), then sorts the list.
  static void GetDriveList(MStringList& list);

  // Programs, addresses and the registry of installations (MFileExecute.cpp, MFileInstallations.cpp).
  // Runs a program file without a shell: a path without '/' is searched along the absolute
  // entries of PATH (empty and relative ones are passed over), and the
  // child gets the path as passed and the arguments in UTF-8, the working folder (when not
  // empty), the parent's environment and standard input, output and error, but no other
  // descriptor. Without wait, 0 comes back at once and a program that cannot be started goes
  // unreported. With wait, the child's raw wait status comes back after it ended; exit code 114
  // (the low byte of the child's failure code 'quor') throws "Could not execute file \"{0}\".", as
  // does a working folder the child cannot enter.
  // A folder is opened instead, as the desktop would: a bundle runs its Contents/MacOS program,
  // any other folder goes to the desktop's opener; arguments, working folder and wait play no
  // part there and 0 comes back at once.
  static int ExecuteFile(MString const& path, MStringList const* arguments, MString const& workingFolder, char wait);
  // Starts a program file without arguments for the user the run acts for (a program a definition,
  // a record or a download names, which that user may have chosen or put in place), given by the
  // caller, never guessed from the environment. A root process acting for a user (user not 0) runs
  // it as that user: uid, gid, groups, HOME, USER, LOGNAME and SHELL from the user's password entry,
  // PKEXEC_UID not passed on, standard input from /dev/null; a user the system does not name starts
  // nothing. Root acting for itself alone (user 0) starts it, with standard input from /dev/null,
  // only when the file, every link on its way and every folder above it only root can change, and
  // throws "Could not execute file \"{0}\", as others than root may change {1}." naming the first
  // object that fails. A process of a user's own starts it as itself. A bundle runs its
  // Contents/MacOS program and a plain folder goes to the desktop's opener, neither waited for nor
  // in the working folder. Otherwise in the working folder when one is given; with wait, returns
  // after the program ended. True when it runs as the user. Throws "Could not execute file
  // \"{0}\"." when it cannot be started (or the working folder cannot be entered).
  static bool ExecuteUntrustedFile(MString const& path, uid_t user, MString const& workingFolder = MString(),
                                   char wait = 0);
  // Hands an address (a path starting with '/' becomes a file:// address) to the desktop's
  // opener, as the invoking user when the process was elevated. A text starting with '-' (an
  // option to the opener) is not handed on. Reports nothing.
  static void ExecuteWWW(MString const& address);
  // The registry file in the global data folder, which is created when missing.
  static MString GetSystemInstallationFile();
  // Reads the registry (a missing one starts as an empty "Installations"), lets change edit it
  // and writes it back (replacing the file whole) when change returns true, all under an
  // exclusive lock that every writer of the registry takes: two installers at once lose no entry.
  // The lock is a file beside the registry, opened without following a link. Throws "Could not
  // acquire lock." when it cannot be taken within 30 s, and the registry's read and write errors.
  static void ChangeSystemInstallations(std::function<bool(MXmlItem&)> const& change);
  // The folder holds an object named "setup.state".
  static bool IsSoftwareInstallationPath(MString const& folder);
  // The installed folder of a product: its registry entry, then the two fixed places below
  // /Applications/Quorvant. Throws "Software installation has not been found. Please use the
  // newest installer." when none holds an installation.
  static MString GetSoftwareInstallationPath(MString const& name);
};

// A folder held open by a walk that creates what lies below it (MFile::CreateAndHoldPath and
// CreateAndHoldBelow); closed with its owner. Empty (not open) by default.
class MFile::HeldFolder {
public:
  HeldFolder() = default;
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(HeldFolder const&) = delete;
  HeldFolder& operator=(HeldFolder const&) = delete;
  ~HeldFolder();
  bool IsOpen() const { return fd_ >= 0; }
  // For the file functions of io/: the descriptor (-1 when not open) and the normalized path.
  int GetDescriptor() const { return fd_; }
  std::string const& GetSystemPath() const { return path_; }
  // The normalized path of an entry, as the system receives it; false for no entry name.
  bool GetEntryPath(MString const& name, std::string& entry, std::string& path) const;

private:
  friend class MFile;
  int fd_ = -1;
  bool trusted_ = false;  // links in it are the system's (see the contract above)
  std::string path_;      // normalized, as the system receives it
};

// Told about each folder before a listing enters it.
class MFile::GetFileListProgress {
public:
  virtual ~GetFileListProgress() = default;
  // False skips the folder and everything below it.
  virtual bool OnFolder(MString const& folder) = 0;
};

// The direct entries of one folder, one at a time, filtered. "." and ".." are not listed; a link
// is listed as an entry of its own, not as a folder, unless linkedFolders asks to list a link to
// a folder as a folder (for what a user browses; the engine's walks never follow a link). Holds
// the system's folder handle from construction to destruction. One thread at a time.
class MFile::Iterator {
public:
  struct File {
    MString name;  // the entry's name, without its folder
    bool directory = false;
    bool link = false;  // a link listed as a folder
  };

  // Throws "Could not access path \"{0}\" to get file list." when the folder cannot be read.
  Iterator(MString const& path, char includeFolders, char includeFiles, MFileFilter const* filter,
           char linkedFolders = 0);
  Iterator(Iterator const&) = delete;
  Iterator& operator=(Iterator const&) = delete;
  ~Iterator();

  // Fills the next accepted entry; false at the end.
  bool GetNext(File& file);
  // Folders pass when folders are included; files when files are included and the filter (if
  // any) accepts them.
  bool IsFileOk(File& file);

private:
  MString path_;
  bool includeFolders_;
  bool includeFiles_;
  bool linkedFolders_;
  MFileFilter const* filter_;
  void* handle_ = nullptr;  // the system's folder stream
  bool volumes_;            // listing "/Volumes": every entry is a volume, so a folder
};
