/*
 * Adds caching, bit access, logging and error flags to a byte source reached through the raw
 * hooks. A seekable stream uses cache_ for reading and writing, cachepos_ being the position of
 * its first byte; a non-seekable one reads through cache_ and collects writes in wbuf_.
 * invalidatebuffer and invalidatewbuffer carry pending bytes to rawwrite. A derived class has to
 * close the stream before the base destructor runs, because that only frees memory.
 */
#include "audio/mpadec/bytestream.h"

#include <algorithm>
#include <cstring>

namespace mpadec {

bytestream::~bytestream() {
  if (cache_ != nullptr && cache_ != inlineread_) delete[] cache_;
  if (wbuf_ != nullptr && wbuf_ != inlinewrite_) delete[] wbuf_;
}

// The buffers go first, while flags_ and position_ still describe the old stream, so that pending
// bytes can be written.
void bytestream::resetstate(int length, int flags) {
  setbuffer(0);
  setwbuffer(0);
  cachefill_ = cacheoffset_ = cachepos_ = cachedirty_ = 0;
  wbuffill_ = 0;
  bitorder_ = rbitpos_ = curbyte_ = wbitorder_ = wpending_ = 0;
  wacc_ = 0;
  wfillbits_ = 0;
  fillbyte_ = -1;
  readerror_ = writeerror_ = 0;
  position_ = writecount_ = 0;
  log_ = nullptr;
  length_ = length;
  flags_ = flags;
}

int bytestream::rawclose() { return closemode(); }
int bytestream::rawread(void*, int) { return 0; }
int bytestream::rawpeek(void*, int) { return 0; }
int bytestream::rawwrite(void const*, int) { return 0; }
int bytestream::rawseek(int) { return 0; }

void bytestream::pad(void* buf, int from, int n) const {
  if (buf != nullptr && fillbyte_ >= 0 && n > from) std::memset(static_cast<uint8_t*>(buf) + from, fillbyte_, n - from);
}

int bytestream::read(void* buf, int n) {
  if (!(flags_ & freadable) || n <= 0) return 0;
  if (buf != nullptr) {
    int const c = readunlogged(buf, n);
    if (log_ != nullptr && c > 0) log_->write(buf, c);
    return c;
  }
  // Skipped bytes pass through a local block so that the log receives them too.
  uint8_t chunk[256];
  int total = 0;
  while (total < n) {
    int const want = std::min(256, n - total);
    int const c = readunlogged(chunk, want);
    if (log_ != nullptr && c > 0) log_->write(chunk, c);
    total += std::max(c, 0);
    if (c < want) break;
  }
  return total;
}

// Does the reading for read, and for peek and the bit calls, which leave the log alone. Takes what
// the cache has, then refills it or, for large requests, reads straight into buf.
int bytestream::readunlogged(void* buf, int n) {
  if (n <= 0) return 0;
  if (buf == nullptr) {
    uint8_t chunk[256];
    int total = 0;
    while (total < n) {
      int const want = std::min(256, n - total);
      int const c = readunlogged(chunk, want);
      total += c;
      if (c < want) break;
    }
    return total;
  }
  auto* out = static_cast<uint8_t*>(buf);
  if (cache_ == nullptr) {
    int c = std::max(rawread(buf, n), 0);
    position_ += c;
    if (c < n) {
      readerror_ = 1;
      pad(buf, c, n);
    }
    return c;
  }
  if (cachefill_ - cacheoffset_ < n && cachefill_ < cachesize_) {
    // Cached writes do not move the raw position, so a dirty cache first seeks to its end before
    // more is read behind it.
    if (cachedirty_) rawseek(cachepos_ + cachefill_);
    int const c = rawread(cache_ + cachefill_, cachesize_ - cachefill_);
    if (c > 0) cachefill_ += c;
  }
  int const taken = std::min(n, cachefill_ - cacheoffset_);
  std::memcpy(out, cache_ + cacheoffset_, taken);
  cacheoffset_ += taken;
  position_ += taken;
  if (taken == n) return n;
  int const rest = n - taken;
  int got = 0;
  // On a seekable stream with 4 bytes left in a full 16-byte cache, a read of 10 takes them,
  // refills and hands out 6 more; a read of 30 gets its other 26 directly. After a failed
  // write-back the unsaved bytes stay in the cache, so the read ends short instead of overwriting
  // them.
  invalidatebuffer(0);
  if (cachefill_ == 0) {
    if (rest < cachesize_) {
      int const c = rawread(cache_, cachesize_);
      cachefill_ = std::max(c, 0);
      cacheoffset_ = std::min(rest, cachefill_);
      std::memcpy(out + taken, cache_, cacheoffset_);
      got = cacheoffset_;
    } else {
      got = std::max(rawread(out + taken, rest), 0);
      cachepos_ += got;
    }
  }
  if (got < rest) {
    readerror_ = 1;
    pad(buf, taken + got, n);
  }
  position_ += got;
  return taken + got;
}

// A seekable stream reads and then seeks back. Otherwise the bytes have to stay in the cache or
// come from rawpeek, so a cached peek gives at most cachesize_ bytes.
int bytestream::peek(void* buf, int n) {
  if (!(flags_ & freadable) || n < 1) return 0;
  if (seekable()) {
    int const before = position_;
    int const c = readunlogged(buf, n);
    seek(before);
    return c;
  }
  if (cache_ != nullptr) {
    int unread = cachefill_ - cacheoffset_;
    if (unread < n) {
      std::memmove(cache_, cache_ + cacheoffset_, unread);
      cacheoffset_ = 0;
      cachefill_ = unread;
      int const c = rawread(cache_ + cachefill_, cachesize_ - cachefill_);
      if (c > 0) cachefill_ += c;
      unread = cachefill_;
    }
    int const c = std::min(n, unread);
    if (buf != nullptr) std::memcpy(buf, cache_ + cacheoffset_, c);
    if (c < n) {
      readerror_ = 1;
      pad(buf, c, n);
    }
    return c;
  }
  int const c = std::max(rawpeek(buf, n), 0);
  if (c < n) {
    readerror_ = 1;
    pad(buf, c, n);
  }
  return c;
}

// Within the cache, its end included, only the offset moves; elsewhere pending writes go out first
// and the cache is emptied. rbitpos_ is left alone, which getbits and putbits depend on when they
// peek.
int bytestream::seek(int p) {
  if (!seekable() || p == position_) return position_;
  if (p < 0) p = 0;
  if (cache_ != nullptr) {
    if (p >= cachepos_ && p <= cachepos_ + cachefill_) {
      cacheoffset_ = p - cachepos_;
      position_ = p;
    } else {
      invalidatebuffer(1);
      position_ = cachepos_ = rawseek(std::min(p, length_));
    }
  } else {
    position_ = rawseek(p);
  }
  if (log_ != nullptr) log_->seek(position_);
  return position_;
}

int bytestream::writeuncached(void const* buf, int n) {
  int const c = std::max(rawwrite(buf, n), 0);
  if (c < n) writeerror_ = 1;
  return c;
}

int bytestream::write(void const* buf, int n) {
  if (!(flags_ & fwritable) || n < 1 || buf == nullptr) return 0;
  auto const* in = static_cast<uint8_t const*>(buf);
  if (seekable() && cache_ != nullptr) {
    int done = 0;
    if (n < cachesize_) {
      // A clean cache without enough room holds only bytes that can be read again, so it restarts
      // at the current position.
      if (!cachedirty_ && cachesize_ - cacheoffset_ < n) {
        cachefill_ = cacheoffset_ = 0;
        cachepos_ = position_;
      }
      int const take = std::min(n, cachesize_ - cacheoffset_);
      std::memcpy(cache_ + cacheoffset_, in, take);
      if (take > 0) cachedirty_ = 1;
      cacheoffset_ += take;
      cachefill_ = std::max(cachefill_, cacheoffset_);
      position_ += take;
      length_ = std::max(length_, position_);
      done = take;
    }
    if (done == n) return n;
    int const rest = n - done;
    // With 4 bytes free in a dirty 16-byte cache, a write of 10 puts 4 there, writes the cache
    // back and starts a new one with 6. A write of 40 skips the cache, but only after the older
    // bytes have gone out.
    invalidatebuffer(0);
    int got;
    if (cachefill_ == 0 && rest < cachesize_) {
      cachepos_ = position_;
      std::memcpy(cache_, in + done, rest);
      cachefill_ = cacheoffset_ = rest;
      cachedirty_ = 1;
      got = rest;
    } else if (cachefill_ == 0) {
      rawseek(position_);
      got = writeuncached(in + done, rest);
      cachepos_ = position_ + got;
    } else {
      // A partly failed write-back keeps its bytes; take only what still fits behind them.
      int const take = std::min(rest, cachesize_ - cachefill_);
      std::memcpy(cache_ + cachefill_, in + done, take);
      cachefill_ += take;
      cacheoffset_ = cachefill_;
      got = take;
      if (take < rest) writeerror_ = 1;
    }
    position_ += got;
    length_ = std::max(length_, position_);
    return done + got;
  }
  if (!seekable() && wbuf_ != nullptr) {
    int done = std::min(n, wbufsize_ - wbuffill_);
    std::memcpy(wbuf_ + wbuffill_, in, done);
    wbuffill_ += done;
    if (done < n || wbuffill_ == wbufsize_) {
      invalidatewbuffer(0);
      int const rest = n - done;
      if (rest > 0) {
        // Bytes that a partial flush left behind must go out first, so the rest queues after them;
        // a direct write would change the order.
        if (wbuffill_ > 0 || rest <= wbufsize_ - wbuffill_) {
          int const take = std::min(rest, wbufsize_ - wbuffill_);
          std::memcpy(wbuf_ + wbuffill_, in + done, take);
          wbuffill_ += take;
          if (take < rest) writeerror_ = 1;
          done += take;
        } else {
          done += writeuncached(in + done, rest);
        }
      }
    }
    writecount_ += done;
    return done;
  }
  int const c = writeuncached(buf, n);
  if (seekable()) {
    position_ += c;
    length_ = std::max(length_, position_);
  } else {
    writecount_ += c;
  }
  return c;
}

int bytestream::close() {
  if (!(flags_ & fopen)) return 0;
  int const r = rawclose();
  if (r >= 0) flags_ = position_ = length_ = 0;
  return r;
}

// The order matters: wsyncbyte can still produce a last byte, so it comes before the flush, and
// the buffers are freed after that. The final rawseek undoes any reading ahead.
int bytestream::closemode() {
  wsyncbyte();
  invalidatebuffer(1);
  setbuffer(0);
  if (seekable()) {
    rawseek(position_);
  } else {
    invalidatewbuffer(1);
    setwbuffer(0);
  }
  return 0;
}

int bytestream::setbuffer(int n) {
  invalidatebuffer(1);
  // Unread bytes of a non-seekable stream could not be read again, so the old cache stays and 0 is
  // returned.
  if (cachefill_ - cacheoffset_ > 0 && !seekable()) return 0;
  if (cachedirty_) return 0;
  if (cache_ != nullptr && cache_ != inlineread_) delete[] cache_;
  n = std::max(n, 0);
  cache_ = n == 0 ? nullptr : n <= 8 ? inlineread_ : new uint8_t[n];
  cachesize_ = n;
  cachefill_ = cacheoffset_ = 0;
  cachepos_ = position_;
  return 1;
}

int bytestream::setwbuffer(int n) {
  invalidatewbuffer(0);
  if (wbuffill_ > 0) return 0;
  if (wbuf_ != nullptr && wbuf_ != inlinewrite_) delete[] wbuf_;
  n = std::max(n, 0);
  wbuf_ = n == 0 ? nullptr : n <= 8 ? inlinewrite_ : new uint8_t[n];
  wbufsize_ = n;
  return 1;
}

// Writes a dirty cache back, then empties it on a seekable stream. Mode 0 keeps the bytes a short
// write left and returns 0; modes 1 and 2 drop them and set writeerror_. Mode 2 also drops unread
// bytes of a non-seekable stream.
int bytestream::invalidatebuffer(int mode) {
  int ok = 1;
  if (cache_ != nullptr && cachedirty_) {
    rawseek(cachepos_);
    int const c = std::max(rawwrite(cache_, cachefill_), 0);
    if (c < cachefill_) {
      if (mode == 0) {
        // If 6 of 10 bytes were written, the other 4 move to the front and cachepos_ advances by
        // 6; the cache stays dirty.
        std::memmove(cache_, cache_ + c, cachefill_ - c);
        cachefill_ -= c;
        cachepos_ += c;
        cacheoffset_ = std::max(cacheoffset_ - c, 0);
        return 0;
      }
      writeerror_ = 1;
      // The lost bytes were the stream's tail. With length_ 100, the cache at 90 and 6 of 10 bytes
      // written, length_ and a position beyond it fall back to 96.
      if (cachepos_ + cachefill_ >= length_) {
        length_ = cachepos_ + c;
        if (position_ > length_) position_ = length_;
      }
      ok = 0;
    }
    cachedirty_ = 0;
  }
  if (seekable() || mode == 2) {
    cachefill_ = cacheoffset_ = 0;
    cachepos_ = position_;
    return ok;
  }
  if (cache_ != nullptr) return cachefill_ - cacheoffset_ == 0 ? 1 : 0;
  return ok;
}

// On a non-seekable stream mode 0 keeps unsent bytes for another try, mode 1 drops them after one
// try, and mode 2 drops them without writing. 1 means nothing was pending or all of it went out.
int bytestream::invalidatewbuffer(int mode) {
  if (seekable()) return invalidatebuffer(mode);
  if (wbuffill_ == 0) return 1;
  if (mode == 2) {
    wbuffill_ = 0;
    return 0;
  }
  int const c = std::max(rawwrite(wbuf_, wbuffill_), 0);
  bool const all = c == wbuffill_;
  if (mode == 0) {
    std::memmove(wbuf_, wbuf_ + c, wbuffill_ - c);
    wbuffill_ -= c;
  } else {
    wbuffill_ = 0;
  }
  if (!all) writeerror_ = 1;
  return all ? 1 : 0;
}

// For byte 0xB4, getbits(3) gives 5 with bitorder_ set (highest bit first) and 4 without. A
// seekable stream stays on the byte until its last bit is used; a non-seekable one consumes it at
// the first bit and keeps it in curbyte_. Past the end the bits are 0.
unsigned bytestream::getbits(int n) {
  unsigned v = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t b = 0;
    if (seekable()) {
      if (peek(&b, 1) < 1) b = 0;
    } else {
      if (rbitpos_ == 0) {
        if (readunlogged(&b, 1) < 1) b = 0;
        curbyte_ = b;
      }
      b = static_cast<uint8_t>(curbyte_);
    }
    int const bit = bitorder_ ? (b >> (7 - rbitpos_)) & 1 : (b >> rbitpos_) & 1;
    v = bitorder_ ? (v << 1) | bit : v | (static_cast<unsigned>(bit) << i);
    if (seekable()) {
      rflushbits(1);
    } else {
      rbitpos_ = (rbitpos_ + 1) & 7;
    }
  }
  return v;
}

int bytestream::rflushbits(int n) {
  if (n <= 0) return 0;
  int const total = rbitpos_ + n;
  if (seekable()) {
    seek(position_ + total / 8);
    rbitpos_ = total % 8;
    return n;
  }
  // The current byte is consumed once any of its bits were taken.
  int skip = total / 8 - (rbitpos_ != 0 ? 1 : 0);
  if (skip > 0) readunlogged(nullptr, skip);
  rbitpos_ = total % 8;
  // From bit 6, skipping 5 makes 11: the held byte is finished and the next one is loaded at bit
  // 3. From bit 2, skipping 3 stays in the held byte and loads nothing.
  if (rbitpos_ != 0 && (total / 8 > 0 || total - n == 0)) {
    uint8_t b = 0;
    readunlogged(&b, 1);
    curbyte_ = b;
  }
  return n;
}

int bytestream::putbits(unsigned v, int n) {
  if (!(flags_ & fwritable) || n <= 0) return 0;
  if (n < 32) v &= (1u << n) - 1u;
  if (seekable()) {
    int const nbytes = (rbitpos_ + n + 7) / 8;
    uint8_t bytes[5] = {};
    int const oldfill = fillbyte_;
    // Bytes past the end start out as fill bits, and the short peek that this causes is not to
    // count as a read error.
    fillbyte_ = wfillbits_ & 0xFF;
    int const was = position_;
    peek(bytes, nbytes);
    fillbyte_ = oldfill;
    readerror_ = 0;
    uint64_t word = 0;
    // With the highest bit first, the stream's bits run down from bit 63 of the word; otherwise
    // they run up from bit 0. At rbitpos_ 5, 6 bits touch 2 bytes and the shift is 53.
    for (int i = 0; i < nbytes; ++i) word |= static_cast<uint64_t>(bytes[i]) << (bitorder_ ? 8 * (7 - i) : 8 * i);
    uint64_t const mask = (n >= 64 ? ~0ull : ((1ull << n) - 1));
    if (bitorder_) {
      int const shift = 64 - rbitpos_ - n;
      word = (word & ~(mask << shift)) | (static_cast<uint64_t>(v) << shift);
    } else {
      word = (word & ~(mask << rbitpos_)) | (static_cast<uint64_t>(v) << rbitpos_);
    }
    for (int i = 0; i < nbytes; ++i) bytes[i] = static_cast<uint8_t>(word >> (bitorder_ ? 8 * (7 - i) : 8 * i));
    seek(was);
    int const c = write(bytes, nbytes);
    rbitpos_ = (rbitpos_ + n) % 8;
    if (c == nbytes && rbitpos_ != 0) seek(position_ - 1);
    return c == nbytes ? 1 : 0;
  }
  int const old = wpending_;
  wpending_ += n;
  uint64_t word;
  if (wbitorder_) {
    // Most significant first: the accumulator holds its pending bits at the top of a byte.
    word = (static_cast<uint64_t>(wacc_) << (wpending_ - old)) | v;
    int const whole = wpending_ / 8;
    int const left = wpending_ % 8;
    uint8_t out[5];
    for (int i = 0; i < whole; ++i) out[i] = static_cast<uint8_t>(word >> (wpending_ - 8 * (i + 1)));
    // 3 pending bits 101 and 7 new bits 0000001 send 0xA0 and leave 01. The rest stays at the low
    // end of wacc_, and the next call shifts it up.
    wacc_ = static_cast<uint32_t>(word & ((1u << left) - 1u));
    wpending_ = left;
    int const c = whole > 0 ? write(out, whole) : 0;
    return c == whole ? 1 : 0;
  }
  word = static_cast<uint64_t>(wacc_) | (static_cast<uint64_t>(v) << old);
  int const whole = wpending_ / 8;
  uint8_t out[5];
  for (int i = 0; i < whole; ++i) out[i] = static_cast<uint8_t>(word >> (8 * i));
  wacc_ = static_cast<uint32_t>(word >> (8 * whole));
  wpending_ %= 8;
  int const c = whole > 0 ? write(out, whole) : 0;
  return c == whole ? 1 : 0;
}

int bytestream::wsyncbyte() {
  if (seekable()) {
    if (rbitpos_ != 0) {
      seek(position_ + 1);
      rbitpos_ = 0;
    }
    return 1;
  }
  // putbits masks the fill value, so 3 pending bits get 5 zeros or 5 ones and the byte goes out.
  if (wpending_ > 0) return putbits(static_cast<unsigned>(wfillbits_), 8 - wpending_);
  return 1;
}

// Getters and setters by number; those that swap a setting or clear an error flag return the old
// value. Unknown codes return 0.
int bytestream::rawcontrol(int code, void* p, int a) {
  switch (code) {
    case 0:
      return position_;
    case 1:
      return seekable() ? position_ : writecount_;
    case 2:
      if (!(flags_ & freadable)) return 1;
      if (cache_ != nullptr && cachefill_ - cacheoffset_ > 0) return 0;
      return rawcontrol(49, nullptr, 0);
    case 3:
      if (!(flags_ & fwritable)) return 1;
      if (seekable()) return position_ == length_ && !(flags_ & fcangrow) ? 1 : 0;
      return rawcontrol(50, nullptr, 0);
    case 4:
      return length_;
    case 9:
      return readerror_;
    case 10: {
      int const r = readerror_;
      readerror_ = 0;
      return r;
    }
    case 11:
      return writeerror_;
    case 12: {
      int const r = writeerror_;
      writeerror_ = 0;
      return r;
    }
    case 13:
    case 14:
      return length_ - position_;
    case 15:
      return setbuffer(a);
    case 16:
      return cachesize_;
    case 17:
      return cachefill_ - cacheoffset_;
    case 18:
      return seekable() ? setbuffer(a) : setwbuffer(a);
    case 19:
      return seekable() ? cachesize_ : wbufsize_;
    case 20:
      return cacheoffset_;
    case 21: {
      int const r = fillbyte_;
      fillbyte_ = a;
      return r;
    }
    case 22:
      return fillbyte_;
    case 23: {
      int const r = bitorder_;
      bitorder_ = a != 0;
      return r;
    }
    case 24:
      return bitorder_;
    case 25: {
      // putbits uses bitorder_ on a seekable stream, so reading and writing share one order there.
      int& o = seekable() ? bitorder_ : wbitorder_;
      int const r = o;
      o = a != 0;
      return r;
    }
    case 26:
      return seekable() ? bitorder_ : wbitorder_;
    case 27: {
      int const r = wfillbits_;
      wfillbits_ = a != 0 ? -1 : 0;
      return r;
    }
    case 28:
      return wfillbits_;
    case 29:
      return invalidatebuffer(0);
    case 30:
      return invalidatebuffer(1);
    case 31:
      return invalidatebuffer(2);
    case 32:
      return invalidatewbuffer(0);
    case 33:
      return invalidatewbuffer(1);
    case 34:
      // A dirty cache of a seekable stream is still written back here; only unsent wbuf_ bytes are
      // dropped unwritten.
      if (seekable()) return invalidatebuffer(2);
      if (wbuffill_ == 0) return 1;
      wbuffill_ = 0;
      return 0;
    case 42:
      if (flags_ & freadable) {
        if (rbitpos_ != 0) rflushbits(8 - rbitpos_);
        if (!invalidatebuffer(2)) return 0;
        if (!seekable()) flags_ &= ~freadable;
      }
      return 1;
    case 43:
      if (!(flags_ & fwritable)) return 1;
      // fwritable goes only once the last bits and the buffered bytes are out, so a partial flush
      // keeps the stream writable.
      if (wsyncbyte() && rawcontrol(32, nullptr, 0)) {
        flags_ &= ~fwritable;
        return 1;
      }
      return 0;
    case 44:
      if (flags_ & fwritable) {
        wsyncbyte();
        rawcontrol(33, nullptr, 0);
      }
      return 1;
    case 49:
      return position_ == length_ ? 1 : 0;
    case 50:
      return 0;
    case 51:
      // The log is borrowed, null turns it off, and resetstate clears it, so it is set after
      // opening.
      log_ = static_cast<bytestream*>(p);
      return 0;
    default:
      return 0;
  }
}

}  // namespace mpadec
