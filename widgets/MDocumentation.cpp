// The documentation generator: one HTML page per window, with sections for its containers, entries
// for its controls and caption buttons, and a chapter on the kinds of control it uses.
#include "widgets/MDocumentation.h"

#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "core/MUTF8Forms.h"
#include "draw/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MDocumentationContext.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"

// Names of documentation texts that GenerateDoc() writes around the window's own section: Pre
// before it, the middle list right after it, Post after the chapter on used controls.
MStringList MControl::DocumentationFilesPre;
MStringList MControl::DocumentationFiles;
MStringList MControl::DocumentationFilesPost;

namespace {

constexpr char LF = 10;

bool ContainsNoCase(MString const& text, char const* pattern) { return text.Search(MString(pattern), 0) >= 0; }

// The text between the first "<name>" and the first "</name>" after it; empty without both.
MString NameInside(MString const& text) {
  // The 6 is the length of "<name>". For "<name>Volume</name>" open is 0 and close is 12, so 12 -
  // 0 - 6 = 6 characters from position 6 give "Volume".
  int const open = text.Search(MString("<name>"), 0);
  if (open < 0) return MString();
  int const close = text.Search(MString("</name>"), open + 6);
  if (close < 0) return MString();
  return text.GetSubString(open + 6, close - open - 6);
}

// The page declares ISO-8859-1 while streams write UTF-8: every character above 127 goes out as a
// numeric character reference, so the page is pure ASCII and reads the same either way.
MString Ascii(MString const& text) {
  int const n = text.GetLength();
  int i = 0;
  while (i < n && text[i].code < 128) ++i;
  if (i == n) return text;
  MString out = text.GetSubString(0, i);
  for (; i < n; ++i) {
    unsigned code = text[i].code;
    if (code < 128) {
      out.AddCharacters(text[i], 1);
      continue;
    }
    // A character may take several elements of the string: CodePointAt() sets length and i skips
    // the extra ones, so one character gives one reference. Code 233 goes out as "&#233;".
    int length = 1;
    code = static_cast<unsigned>(MUTF8Forms::CodePointAt(text, i, n, length));
    i += length - 1;
    out << MString::Printf("&#%u;", code);
  }
  return out;
}

void WriteString(MDocumentationContext& ctx, MString const& text) { ctx.Stream->WriteString(Ascii(text)); }
void WriteLine(MDocumentationContext& ctx, MString const& text) { ctx.Stream->WriteLine(Ascii(text)); }

MString LoadDocumentation(MString const& name) {
  return MModuleInstance ? MModuleInstance->LoadDocumentation(name) : MString();
}

MString ModuleName() { return MModuleInstance ? MModuleInstance->name : MString(); }

bool IsSection(MControl const& c) {
  return c.ControlType == MControlType::Window || c.ControlType == MControlType::Panel ||
         c.ControlType == MControlType::Control || c.ControlType == MControlType::Menu;
}

// For an owned window GenerateDoc_() collects no control kinds and GenerateDoc() writes no chapter
// on them; both rely on this test.
bool HasParentWindow(MControl const& c) { return c.Window && c.Window->OwnerWindow; }

// Replaces every picture tag of the name by the picture (taken only when the name has a tag);
// answers whether there was one.
template <class Shot>
bool PicturesInName(MString& name, Shot&& shot) {
  // Each tag calls shot once, and the callers' shot saves a picture file. p then moves past the
  // inserted picture, so the search goes on in the text after it.
  bool any = false;
  for (int p = name.Search(MString("<img icon"), 0); p >= 0; p = name.Search(MString("<img icon"), p)) {
    int const end = name.Search(MChar('>'), p);
    name.Delete(p, end < 0 ? name.GetLength() - p : end - p + 1);
    MString picture("<img");
    picture << shot() << "/>";
    name.Insert(p, picture);
    p += picture.GetLength();
    any = true;
  }
  return any;
}

// Restores the run's screenshot and window depth however a window's documentation ends.
class WindowScope {
public:
  WindowScope(MDocumentationContext& ctx, MBitmap* shot)
      : ctx_(ctx), shot_(ctx.Screenshot), windowDepth_(ctx.WindowDepth) {
    ctx.Screenshot = shot;
  }
  ~WindowScope() {
    ctx_.Screenshot = shot_;
    ctx_.WindowDepth = windowDepth_;
  }
  WindowScope(WindowScope const&) = delete;
  WindowScope& operator=(WindowScope const&) = delete;

private:
  MDocumentationContext& ctx_;
  MBitmap* shot_;
  int windowDepth_;
};

}  // namespace

// Tags not listed here pass through unchanged. Since "<p>" becomes "<br />", a real paragraph has
// to be added after this call, as GenerateDoc_() does.
MString ProcessDocumentationString(MString s) {
  static char const* const spans[] = {"name",  "shortcut", "shortcutnop", "control", "value", "range",
                                      "reference", "symbol", "example", "cred", "cblue", "cgreen"};
  for (char const* span : spans) {
    MString open("<");
    open << span << ">";
    MString close("</");
    close << span << ">";
    MString html("<span class=\"");
    html << span << "\">";
    s.ReplaceAll(open, html);
    s.ReplaceAll(close, MString("</span>"));
  }
  // Each row holds an opening tag, its replacement, a closing tag and its replacement. The lowest
  // number gives the smaller heading: l1 and header1 become h3, the others h2.
  static char const* const tags[][4] = {
      {"<p>", "<br />", "</p>", ""},           {"<l1>", "<h3>", "</l1>", "</h3>"},
      {"<l2>", "<h2>", "</l2>", "</h2>"},       {"<l3>", "<h2>", "</l3>", "</h2>"},
      {"<header1>", "<h3>", "</header1>", "</h3>"}, {"<header2>", "<h2>", "</header2>", "</h2>"},
  };
  for (auto const& row : tags) {
    s.ReplaceAll(MString(row[0]), MString(row[1]));
    s.ReplaceAll(MString(row[2]), MString(row[3]));
  }
  return s;
}

void ReplaceImgWithThis(MString& s) {
  for (int p = s.Search(MString("<img icon"), 0); p >= 0; p = s.Search(MString("<img icon"), p)) {
    int const end = s.Search(MChar('>'), p);
    // A tag that never closes takes the rest of the text with it.
    if (end < 0) {
      s.Delete(p, s.GetLength() - p);
      return;
    }
    s.Delete(p, end - p + 1);
    // The blanks are looked past, not removed, and at the end of the text c is 0, which puts
    // "This" in. So "<img icon=3> button mutes" gives "This button mutes", while "<img icon=3>
    // Click" gives " Click".
    int q = p;
    while (q < s.GetLength() && s[q].code <= 32) ++q;
    unsigned const c = q < s.GetLength() ? s[q].code : 0;
    bool const keeps = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keeps) s.Insert(p, MString("This"));
  }
}

void GenerateDocWriteFile(MStringList& names, MStream& stream) {
  for (int i = 0; i < names.GetCount(); ++i) stream.WriteLine(Ascii(LoadDocumentation(names[i])));
}

MString DocumentationFolderName(MString const& id) {
  MString name = id;
  name.ReplaceAll(MString("Quorvant "), MString());
  // The folder's images folder is deleted with everything in it: the name stays one entry inside
  // "Documentations".
  name.ReplaceAll(MChar('/'), MString());
  // The test follows the removals because they can produce a bad name: "./." turns into ".." and
  // "/" into nothing, and both throw.
  if (name.IsEmpty() || MLocale::CompareStrings(name, MString(".")) == 0 ||
      MLocale::CompareStrings(name, MString("..")) == 0)
    MThrow(0, "Cannot generate documentation for a control named \"{0}\".", id);
  return name;
}

// Writes the whole page and answers its path. The window's section comes before the chapter on
// used controls because documenting the controls is what fills ctx.Values, from which that chapter
// is written.
MString MControl::GenerateDoc() {
  MString const name = DocumentationFolderName(ID);
  MString const folder = MPathFormat<0>::AppendPath(MModule::GetDataPath_Global(MString("Documentations")), name);
  MFile::CreatePath(folder);
  MString const page = MPathFormat<0>::AppendPath(folder, MString("index.htm"));

  MFileStream stream;
  stream.Open(page, 6);
  MDocumentationContext ctx(stream);
  ctx.ImagesPath = MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(page), MString("images"));
  try {
    // Pictures take the first free file name, so old files would shift the new names: with "X.png"
    // left from an earlier run, the same picture would become "X0.png" and the folder would grow.
    if (MFile::Exists(ctx.ImagesPath)) MFile::Delete(ctx.ImagesPath);
    MFile::CreatePath(ctx.ImagesPath);
  } catch (MException const&) {
    // A missing or locked folder: saving a picture reports it.
  }

  WriteLine(ctx, MString("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
  WriteLine(ctx, MString("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"));
  WriteLine(ctx, MString("<head>"));
  MString title("<title>");
  title << name << "</title>";
  WriteLine(ctx, title);
  WriteLine(ctx, LoadDocumentation(MString("DTAGS")));
  WriteLine(ctx, MString("</head>"));
  WriteLine(ctx, MString("<body>"));
  if (MWindows::EnableDocumentation) {
    MString heading("<div class=\"nopagebreak\"><h1>");
    heading << name << " documentation</h1></div>";
    WriteLine(ctx, heading);
    WriteLine(ctx, LoadDocumentation(MString("DBEGIN")));
    if (Flags.MainWindow) WriteLine(ctx, LoadDocumentation(MString("DBEGINMAIN")));
  }
  GenerateDocWriteFile(DocumentationFilesPre, stream);
  // An empty name stands for the ID, and level -1 at depth 0 makes this the page's main section
  // instead of a subwindow.
  GenerateDoc(ctx, MString(), -1);
  GenerateDocWriteFile(DocumentationFiles, stream);
  if (!HasParentWindow(*this)) {
    for (int i = 0; i < 4; ++i) WriteLine(ctx, MString());
    WriteLine(ctx, MString("<div class=\"container1\"><h2>Used controls</h2>"));
    WriteLine(ctx, MString());
    WriteLine(ctx, MTranslated("<p>Here we will discuss the general properties of all application controls. As a most "
                               "important rule you should note, that you can always use any question mark button or F1 "
                               "(or ctrl+F1 or ctrl+H) key with mouse cursor at a specified control to get detailed "
                               "information about what it does and how to use it.</p>"));
    // The entries come out in the map's bucket order, not in the order the controls were met.
    for (int b = 0; b < MDocumentationContext::Map::GetBucketCount(); ++b) {
      auto& bucket = ctx.Values.GetBucket(b);
      for (int i = 0; i < bucket.GetCount(); ++i) {
        WriteLine(ctx, bucket[i].value.value);
        WriteLine(ctx, MString());
        WriteLine(ctx, MString());
      }
    }
    WriteLine(ctx, MString("</div>"));
  }
  GenerateDocWriteFile(DocumentationFilesPost, stream);
  // With EnableDocumentation off this text was left out at the top, so a main window's page gets
  // it once either way.
  if (!MWindows::EnableDocumentation && Flags.MainWindow) WriteLine(ctx, LoadDocumentation(MString("DBEGINMAIN")));
  if (Flags.MainWindow) WriteLine(ctx, LoadDocumentation(MString("DEND")));
  WriteLine(ctx, MString("</body>"));
  stream.Close();
  return page;
}

// Documents one window within a run. The name, or the ID when it is empty, is given to
// AddWindowID(), and a true answer leaves the window out; the name "#" skips that check. A
// positive level asks for a subwindow, 0 for a plain section, and a negative one lets the depth
// decide.
void MControl::GenerateDoc(MDocumentationContext& ctx, MString name, int level) {
  if (MLocale::CompareStringsNoCS(name, MString("#")) != 0) {
    if (name.IsEmpty()) name = ID;
    if (ctx.AddWindowID(name)) return;
  }
  if (MWindows::EnableDocumentation) {
    // Prepared again after the wait, since messages processed in between can change what the first
    // call set up. Handlers of OnPrepareGenerateDoc therefore run twice per window and must bear
    // that. All this comes before the screenshot, from which the controls' pictures are cut.
    PrepareGenerateDoc();
    Window->RedetectMinimalSizeAndSetSizeToMinimum();
    Window->Initialize();
    Window->SleepWhileProcessingMessages(2500);
    PrepareGenerateDoc();
    Window->Invalidate();
    Window->Update();
  }
  // Declared before the scope and so destroyed after it: ctx.Screenshot is set back before the
  // bitmap it points to goes away.
  MBitmap shot;
  WindowScope scope(ctx, &shot);
  if (!IsVisible()) MThrowText(MString("Window has been unexpectedly closed."), 0);
  // Without a window system the bitmap stays empty, and GenerateDocScreenshot() then answers an
  // empty text instead of saving a picture.
  if (MWindowSystem* system = GetSystemOfWindow()) system->GetScreenshot(*Window, shot);

  ctx.WindowDepth = ctx.Depth;
  // With level -1, a window documented from a caption button's OnDocumentation finds Depth at 1 or
  // more and becomes a subwindow. From the ForwardGenerateDoc() that ends the root's
  // GenerateDoc_(), Depth is 0 again and the same -1 gives a plain section.
  if (level > 0 || (level < 0 && ctx.Depth > 0)) {
    if (Window != this) {
      ++ctx.HeadingLevel;
      GenerateDoc_(ctx);
      --ctx.HeadingLevel;
    } else {
      bool const raise = ControlType != MControlType::Window;
      if (raise) ++ctx.HeadingLevel;
      WriteLine(ctx, MString("<div class=\"subwindow\">"));
      // The "subwindow" div replaces the container div, so GenerateDoc_() opens none for this
      // control. It clears the flag after the control's own text, and the children get their
      // containers again.
      ctx.SubWindow = true;
      GenerateDoc_(ctx);
      ctx.SubWindow = false;
      WriteLine(ctx, MString("</div>"));
      if (raise) --ctx.HeadingLevel;
    }
  } else {
    GenerateDoc_(ctx);
  }
}

void MControl::GenerateDocWindow(MDocumentationContext& ctx, MString name, int level) {
  // Both flags are cleared before Show(): GenerateDoc() may shrink the window to its minimum size
  // and process messages for a while, and it throws when the window is no longer visible
  // afterwards.
  Window->Flags.AutoSaveState = false;
  Window->Flags.CloseOnDeactivation = false;
  Show();
  GenerateDoc(ctx, name, level);
  Close();
}

// Writes one control and then, through its children, everything below it. Depth counts the
// nesting, and HeadingLevel grows by one for a section so that headings inside it are one step
// smaller; both are set back at the end.
void MControl::GenerateDoc_(MDocumentationContext& ctx) {
  ++ctx.Depth;
  int const savedLevel = ctx.HeadingLevel;
  MXmlItem help;
  GetHelpInfo(help);
  MString info = help.GetAttribute(MString(HelpInfoInstanceAttribute), MString());
  bool const section = IsSection(*this);
  bool owesDiv = false;

  // The control's own text.
  MString name;
  if (!info.IsEmpty() || (section && IsSubControlHelpMessage())) {
    if (Flags.MainWindow) {
      name = ModuleName();
    } else {
      // The name is taken from the raw help text, because ProcessDocumentationString() below turns
      // the "<name>" tags into spans.
      if (ContainsNoCase(info, "<name>")) name = NameInside(info);
      if (name.IsEmpty()) name = GetCaptionText();
      if (name.IsEmpty()) name = ID;
    }
    if (!info.IsEmpty() || !name.IsEmpty()) {
      info = ProcessDocumentationString(info);
      bool const pictured = PicturesInName(name, [&] { return GenerateDocScreenshot(ctx, MString()); });
      ReplaceImgWithThis(info);
      MString text;
      MVector2DT<int> const size = GetSizeInUse();
      if ((section || Flags.HelpTransparent) && std::max(size.x, size.y) >= 8) {
        // Capped at 5, since h6 is used for single controls. At HeadingLevel 7 the section gets h5
        // and "container5", while the counter itself still goes on to 8.
        int const level = std::min(ctx.HeadingLevel, 5);
        ++ctx.HeadingLevel;
        if (!ctx.SubWindow) {
          text << MString::Printf("%c%c%c<div class=\"container%d\">", LF, LF, LF, level);
          owesDiv = true;
        }
        text << MString::Printf("%c<h%d>", LF, level) << name << MString::Printf("</h%d>%c", level, LF)
             << "<div align=\"center\"><img class=\"mainscreenshot\" " << GenerateDocScreenshot(ctx, MString())
             << "/></div>" << MString::Printf("%c", LF);
      } else if (pictured) {
        text << MString::Printf("%c%c<h6>", LF, LF) << name << "</h6>";
      } else {
        text << MString::Printf("%c%c<h6><img", LF, LF) << GenerateDocScreenshot(ctx, MString())
             << MString::Printf("/>%c", LF) << name << "</h6>";
      }
      if (!info.IsEmpty()) text << MString::Printf("%c<p>%c", LF, LF) << info << MString::Printf("%c</p>", LF);
      WriteString(ctx, text);
    }
  }
  ctx.SubWindow = false;

  // The caption buttons.
  if (CaptionType != MCaptionType::None && Flags.DocumentParts) {
    for (int i = 0; i < UserCaptionButtons.GetCount(); ++i) {
      MCaptionButton& b = *UserCaptionButtons[i];
      if (!(b.Flags & MCaptionButton::Visible) || !(b.Flags & MCaptionButton::Documented)) continue;
      MString h = b.HelpText;
      if (!h.IsEmpty()) {
        if (ContainsNoCase(h, "<name>")) name = NameInside(h);
        if (name.IsEmpty()) continue;
        h = ProcessDocumentationString(h);
        MString title = name;
        bool const pictured = PicturesInName(title, [&] { return GenerateDocScreenshot(b, ctx, MString()); });
        ReplaceImgWithThis(h);
        MString text;
        if (pictured)
          text << MString::Printf("%c<h6>", LF) << title << MString::Printf("</h6>%c", LF);
        else
          text << MString::Printf("%c%c<h6><img", LF, LF) << GenerateDocScreenshot(b, ctx, MString())
               << MString::Printf("/>%c", LF) << title << "</h6>";
        text << MString::Printf("%c<p>%c", LF, LF) << h << MString::Printf("%c</p>", LF);
        WriteString(ctx, text);
      }
      // Also runs for a button without help text, whose handler can still document a window.
      if (MWindows::EnableDocumentation)
        b.OnDocumentation.ExecuteImmediately(MOnItemParams<MDocumentationContext*>(this, &ctx));
    }
  }

  // The kind of control, once per run.
  if (!HasParentWindow(*this)) {
    MString const kind = help.GetAttribute(MString(HelpInfoControlName), MString());
    // The first control of a kind supplies the picture and the text for all of them. This does not
    // depend on the control having help of its own.
    if (!kind.IsEmpty() && !ctx.Values.Get(kind)) {
      MString entry("<h3>");
      entry << kind << MString::Printf("</h3>%c%c<div align=\"center\"><img", LF, LF)
            << GenerateDocScreenshot(ctx, MString("CONTROLS_"))
            << MString::Printf("/></div>%c%c<div class=\"controltypeinfo\">", LF, LF)
            << help.GetAttribute(MString(HelpInfoControlAttribute), MString())
            << MString::Printf("</div>%c%c<ul>", LF, LF);
      MXmlItem::Iterator items;
      items.Reset(help, MString(HelpInfoControlItemElement));
      while (MXmlItem* item = items.GetNext()) entry << "<li>" << item->GetValue() << MString::Printf("</li>%c", LF);
      entry << "</ul>";
      ctx.Values.Add(kind, ProcessDocumentationString(entry));
    }
  }

  // The parts.
  if (Flags.DocumentParts) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      MControl& child = *Children[i];
      if (child.Flags.CaptionPart || !child.IsVisible()) continue;
      // GenerateDoc_() ends with ForwardGenerateDoc() itself, so a child gets that call once on
      // either path.
      if (child.Flags.DocumentRecursively)
        child.GenerateDoc_(ctx);
      else if (MWindows::EnableDocumentation)
        child.ForwardGenerateDoc(ctx);
    }
  }

  // Closed after the children, so that their entries lie inside this control's container.
  if (owesDiv) WriteString(ctx, MString("</div>"));
  ctx.HeadingLevel = savedLevel;
  --ctx.Depth;
  // Runs after the div is closed and the counters are set back, so windows the owner documents
  // here follow this control's section instead of nesting in it.
  if (MWindows::EnableDocumentation) ForwardGenerateDoc(ctx);
}
