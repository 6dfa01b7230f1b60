// The PDF form of a control's documentation, made by the external "wkhtmltopdf".
#include "core/MError.h"
#include "core/MException.h"
#include "core/MTestSeam.h"
#include "gui/MControl.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "richtext/MContent.h"
#include "widgets/MDocumentation.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressWindow.h"

namespace {

struct PdfToolSeam : MTestSeam<PdfToolSeam, MString> {};

// Started by its absolute path and without a shell, never looked up on PATH.
MString PdfTool() {
  MString const injected = PdfToolSeam::Get();
  return injected.IsEmpty() ? MString("/usr/bin/wkhtmltopdf") : injected;
}

}  // namespace

#if M_TEST_SEAMS
// Sets the program that PdfTool() answers; an empty string brings the default path back.
void MSetPdfToolForTests(MString const& program) { PdfToolSeam::Set(program); }
#endif

// Works in two steps, the page and then its PDF, with one progress increase after each. An
// MException from either step ends in the handler below, which shows its message.
void MGenerateDocPDF(MControl& control) {
  MProgressWindow* progress = nullptr;
  try {
    progress = new MProgressWindow(MContent("Generating documentation", MContent::SingleLine), &control, 0, 2, 0, 0, 1,
                                   MString());
    progress->Show();
    MString const page = control.GenerateDoc();
    progress->TestCancelledState();
    progress->Increase(1, 0);

    MString name = control.ID;
    name.ReplaceAll(MString("Quorvant "), MString());
    // The PDF goes into the folder of the page: a control "Mixer" gives "Mixer_documentation.pdf"
    // next to "index.htm".
    name << "_documentation.pdf";
    MString const pdf = MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(page), name);
    MString line("Converting output to ");
    line << pdf;
    progress->SetText(MContent(line, MContent::SingleLine), 0);

    // No shell is involved: the paths go as they are, without quotes.
    MStringList arguments;
    arguments.Add(page);
    arguments.Add(pdf);
    MString const tool = PdfTool();
    int const status = MFile::ExecuteFile(tool, &arguments, MString(), 1);
    if (status != 0) MThrow(0, "\"{0}\" could not convert the documentation to PDF.", tool);
    // A zero status alone does not show that a file was written, so this is checked before the PDF
    // is opened.
    if (!MFile::Exists(pdf)) MThrow(0, "\"{0}\" did not write \"{1}\".", tool, pdf);
    progress->TestCancelledState();
    progress->Increase(1, 0);
    MFile::ExecuteWWW(pdf);
  } catch (MException const& e) {
    // The progress window goes away before the error is shown. The pointer is set to null so that
    // the delete at the end, which serves the normal path, does nothing here.
    delete progress;
    progress = nullptr;
    MShowError(MContent(e.message, MContent::SingleLine), &control, MString());
  }
  delete progress;
}
