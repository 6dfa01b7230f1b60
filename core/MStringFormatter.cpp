/*
 * Builds text from a pattern in two phases. Parse runs once, in the constructor: it copies the
 * literal text to output and notes each valid place's offset and options in a slot. An arg call
 * then hands its text, for numbers made with the options of slot `current`, to InsertArgument,
 * which puts it at the slot's offset. MoveOffsets shifts the slots still to be filled and steps
 * on.
 */
#include "core/MStringFormatter.h"

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MStringPattern.h"

namespace MStringPattern {

[[noreturn]] void ThrowUnterminatedPlace() { MThrow(0, "Formatting string ends in an argument specification."); }

// k moves only by the characters StringToInteger used: for "{1;02}" the index is read from "1;0",
// one character is used and k stops at ";".
long long ReadNumber(MString const& pattern, int& k, int maxDigits) {
  int used = 0;
  long long value = MLocale::StringToInteger(pattern.GetSubString(k, maxDigits), 10, &used);
  k += used;
  return value;
}

void ReadOptions(MString const& pattern, int& k, Options& options) {
  for (;;) {
    unsigned short c = At(pattern, k);
    if (c == 0) ThrowUnterminatedPlace();
    ++k;
    switch (c) {
      case '}':
        return;
      case 'x':
        options.flags |= 1;
        break;
      case '+':
        options.flags |= 2;
        break;
      case ' ':
      case '0':
        // Fill and width come together: "02" gives fill '0' and width 2, while the 5 in "{0;5}"
        // has no fill before it and is skipped.
        options.fill = static_cast<unsigned char>(c);
        options.width = static_cast<unsigned char>(ReadNumber(pattern, k, 2));
        break;
      case '.':
        options.precision = static_cast<unsigned char>(ReadNumber(pattern, k, 2));
        break;
      default:
        break;
    }
  }
}

}  // namespace MStringPattern

MStringFormatter MString::Format(MString const& pattern) { return MStringFormatter(pattern); }

void MStringFormatterData::Parse(MString const& pattern) {
  using namespace MStringPattern;
  count = 0;
  current = 0;
  MStringBuilder literal(output);
  int k = 0;
  for (;;) {
    unsigned short c = At(pattern, k);
    if (c == 0) break;
    unsigned short next = At(pattern, k + 1);
    if (c == '{' && next == '{') {
      literal.Add(MChar('{'));
      k += 2;
    } else if (c == '}') {
      // A "}" that ends the pattern has nothing to escape: it stands for itself.
      literal.Add(next == 0 ? MChar('}') : MChar(next));
      k += next == 0 ? 1 : 2;
    } else if (c == '{') {
      ++k;
      long long n = ReadNumber(pattern, k, 3);
      // The offset below is the length of output, so the literal text gathered so far must be in
      // it first.
      literal.Flush();
      Options options;
      bool valid = n >= 0 && n < SlotCount;
      if (valid) {
        Slot& slot = slots[n];
        if (n + 1 > count) count = static_cast<int>(n + 1);
        slot.offset = output.GetLength();
        // Places with no literal between them share an offset; order keeps their sequence. In
        // "{1}{0}" slot 1 gets order 0 and slot 0 gets order 1.
        int order = 0;
        for (int i = 0; i < count; ++i) {
          if (i != n && slots[i].offset == slot.offset) ++order;
        }
        slot.order = static_cast<unsigned char>(order);
        // A place named again keeps the options its slot already has unless it sets them anew; its
        // offset becomes the later one.
        options = {slot.flags, slot.width, slot.fill, slot.precision};
      }
      ReadOptions(pattern, k, options);
      // A place whose index has no slot is read and dropped: it can receive no text.
      if (valid) {
        Slot& slot = slots[n];
        slot.flags = options.flags;
        slot.width = options.width;
        slot.fill = options.fill;
        slot.precision = options.precision;
      }
    } else {
      literal.Add(MChar(c));
      ++k;
    }
  }
  literal.Flush();
}

// At the filled offset, a slot met later in the pattern goes behind the new text and one met
// earlier stays. In "{1}{0}", inserting "A" for slot 0 leaves slot 1 at 0, so "B" lands in front:
// "BA".
void MStringFormatterData::MoveOffsets(int len) {
  Slot const& filled = slots[current];
  int c = filled.offset;
  for (int i = current + 1; i < count; ++i) {
    Slot& slot = slots[i];
    if (slot.offset == c && slot.order > filled.order)
      slot.offset = c + len;
    else if (slot.offset > c)
      slot.offset += len;
  }
  ++current;
}

MStringFormatter::MStringFormatter(MString const& pattern) { Modify()->Parse(pattern); }

void MStringFormatter::InsertArgument(MString const& text) {
  MStringFormatterData* data = Modify();
  // More arguments than places, or an index the pattern skipped: nothing to fill.
  if (data->current >= data->count) return;
  MStringFormatterData::Slot const& slot = data->slots[data->current];
  // In "{0}{2}" the second argument is used up by slot 1 and dropped, so the third still reaches
  // slot 2.
  if (slot.offset < 0) {
    ++data->current;
    return;
  }
  data->output.Insert(slot.offset, text);
  data->MoveOffsets(text.GetLength());
}

MStringFormatter& MStringFormatter::arg(MString const& text) {
  InsertArgument(text);
  return *this;
}

MStringFormatter& MStringFormatter::arg(char const* text) {
  InsertArgument(MString(text));
  return *this;
}

MStringFormatter& MStringFormatter::arg(long long value) {
  MStringFormatterData const* data = Get();
  if (data->current >= data->count) return *this;
  MStringFormatterData::Slot const& slot = data->slots[data->current];
  MString text;
  // The sign goes before the padded digits: "{0;+02}" with 5 gives "+05".
  if ((slot.flags & 2) && value > 0) text << "+";
  text << MLocale::IntegerToString(value, (slot.flags & 1) ? 16 : 10, static_cast<char>(slot.width),
                                   MChar(static_cast<unsigned short>(slot.fill)));
  InsertArgument(text);
  return *this;
}

MStringFormatter& MStringFormatter::arg(unsigned long long value) {
  MStringFormatterData const* data = Get();
  if (data->current >= data->count) return *this;
  MStringFormatterData::Slot const& slot = data->slots[data->current];
  MString text;
  if ((slot.flags & 2) && value != 0) text << "+";
  text << MLocale::IntegerToString(value, (slot.flags & 1) ? 16 : 10, static_cast<char>(slot.width),
                                   MChar(static_cast<unsigned short>(slot.fill)));
  InsertArgument(text);
  return *this;
}

MStringFormatter& MStringFormatter::arg(double value) {
  MStringFormatterData const* data = Get();
  if (data->current >= data->count) return *this;
  MStringFormatterData::Slot const& slot = data->slots[data->current];
  MString text;
  if ((slot.flags & 2) && value + (-1e-20) > 0) text << "+";
  text << MLocale::FloatToString(value, static_cast<char>(slot.precision));
  InsertArgument(text);
  return *this;
}
