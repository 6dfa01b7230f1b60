#include "installer/MComponentListBoxItem.h"

#include "io/MMLParser.h"
#include "io/MXmlItem.h"
#include "lists/MListBoxTImpl.h"

template class MListBoxT<MList<MComponentListBoxItem, 2>>;

MComponentListBoxItem::MComponentListBoxItem(MXmlItem* element, MString rowName)
    : name(rowName), description(element->GetValue()) {
  elements.Add(element);
}

MSTML* MComponentListBoxItem::GetMSTML(MControl*, char) const {
  // Joined, not formatted: a "{1}" inside the name must stay as it is.
  MString markup("<b>");
  markup << MMarkup::EscapeText(name) << "</b><justify>" << description;
  return new MSTML(markup);
}
