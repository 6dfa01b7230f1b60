// Binary values of XML items: bytes stored in the value as upper-case hexadecimal text, optionally
// zlib-compressed first.

#include <cstring>

#include "core/MError.h"
#include "io/MHexaStream.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "io/MZLibStream.h"

// Both setters end in the stream overload, which turns bytes into hexadecimal digits in value_,
// passing them through a compressor first when asked. GetValue runs the same path backwards into
// the caller's buffer, and its mode settles how short or failing input is reported.
void MXmlItem::SetValue(MStream& source, char compress) {
  source.Seek(0, MStream::Begin);
  if (!compress) {
    value_ = source.GetHexaString(0);
    return;
  }
  MMemoryStream text;
  MHexaStream hex(&text);
  {
    // Compressed bytes flow through hex into text, so the compressor must be finished before text
    // is read below.
    MZLibStream compressor(&hex, 1, 100);
    source.CopyTo(compressor);
    compressor.Finalize();
    compressor.Close();
  }
  // The zero byte ends the text; it is not part of the value.
  char const zero = 0;
  text.Write(&zero, 1);
  MString value;
  value.AddCharacterBuffer(text.GetBuffer().GetBytes(), static_cast<int>(text.GetSize()) - 1);
  value_ = value;
}

void MXmlItem::SetValue(void const* data, int size, char compress) {
  MMemoryStream source;
  if (size > 0) source.Attach(const_cast<void*>(data), size);
  SetValue(source, compress);
}

int MXmlItem::GetValue(void* buffer, int size, char compressed, int mode) const {
  if (size < 0) size = 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int candidate = 0;
  try {
    if (compressed) {
      MMemoryStream text;
      text.Attach(value_.CreateASCII(true));
      MHexaStream hex(&text);
      MZLibStream decompressor(&hex, 0, 100);
      candidate = size > 0 ? decompressor.Read(out, size) : 0;
    } else {
      // Two digits make one byte and an odd last digit is ignored: five characters give two bytes.
      int available = value_.GetLength() / 2;
      candidate = available < size ? available : size;
      // Digit pairs as MStream::WriteBinarizedHexaString converts them, straight into the buffer.
      for (int i = 0; i < candidate; ++i) {
        int high = value_[2 * i].ConvertHexaToNumber();
        int low = value_[2 * i + 1].ConvertHexaToNumber();
        // "1F" gives high 1 and low 15, so the byte is 31.
        out[i] = static_cast<unsigned char>((high << 4) | low);
      }
    }
  } catch (...) {
    if (mode == 0) throw;
    // Clears bytes already written before the failure, so no partial result remains.
    if (size > 0) std::memset(out, 0, static_cast<std::size_t>(size));
    return 0;
  }
  // A value longer than the buffer also ends here, its surplus unreported in every mode.
  if (candidate == size) return size;
  if (mode == 2) {
    std::memset(out + candidate, 0, static_cast<std::size_t>(size - candidate));
  } else if (mode == 0) {
    MThrowText(MString("Value doesn't have correct format."), 0);
  }
  return candidate;
}
