#pragma once

#include "core/MString.h"

class MControl;
class MStream;

// The documentation generator's text helpers and its two by-products (the members of MControl it
// defines are declared in gui/MControl.h).

// Turns the help tags of the widgets' texts into HTML spans and the mark-up's paragraphs and
// headings into HTML.
MString ProcessDocumentationString(MString s);
// Removes the picture tags of a help text, putting "This" in their place unless a capital letter
// or a digit follows. A tag without ">" takes the rest of the text with it.
void ReplaceImgWithThis(MString& s);
// Writes the documentation text file of every name in order, one WriteLine each.
void GenerateDocWriteFile(MStringList& names, MStream& stream);
// The folder name of a control's documentation: the id without "Quorvant " and without "/";
// throws for a name that would leave the documentation folder.
MString DocumentationFolderName(MString const& id);

// Saves a screenshot of the control's window as SCREENSHOTS/<module>/<module>NN.png in the user
// data folder; errors are shown.
void MGenerateScreenshot(MControl& control);
// Writes the control's documentation and converts the page to PDF beside it with "wkhtmltopdf",
// then opens the PDF; errors, a failing tool and a missing PDF are shown.
void MGenerateDocPDF(MControl& control);
