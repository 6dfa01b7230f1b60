/*
 * Turns host names and dotted texts into IPv4 addresses, and addresses back into text or names.
 * Resolve sends text that parses as an address to ResolveIP and the rest to ResolveName, which
 * runs Lookup in place or, given a cancel flag, on a thread of its own while the caller polls.
 * Lookup reports failure through found, and ResolveName turns that into the exception.
 */
#include "io/MSocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/MBuffer.h"
#include "core/MError.h"
#include "core/MJobThread.h"
#include "core/MTestSeam.h"
#include "core/MStringFormatter.h"

MString MIPADDRESS::GetString() const {
  unsigned char const* octets = reinterpret_cast<unsigned char const*>(&address);
  return MString::Format("{0}.{1}.{2}.{3}").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

bool MIPADDRESS::ParseString(MString const& text) {
  MCHARBuffer ascii = text.GetASCII(true);
  address = static_cast<unsigned int>(inet_addr(ascii.GetPointer()));
  return address == INADDR_NONE;
}

namespace {

using LookupFunction = int (*)(char const* host, addrinfo const* hints, addrinfo** answer);
struct LookupSeam : MTestSeam<LookupSeam, LookupFunction> {};

// How often a lookup on its own thread looks at its caller's cancel flag.
constexpr int kCancelPollMs = 10;

// What a lookup found, in plain storage that its thread owns.
struct Answer {
  bool found = false;
  unsigned int address = 0;
  std::string canonical;
};

// The thread-safe resolver call gives the same answers as the classic one (first address,
// official name) without its shared static storage, so several threads may resolve at once.
Answer Lookup(std::string const& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  LookupFunction const seam = LookupSeam::Get();
  Answer answer;
  int const failed = seam ? seam(host.c_str(), &hints, &list) : getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (failed != 0) return answer;
  if (list) {
    answer.found = true;
    answer.address = reinterpret_cast<sockaddr_in const*>(list->ai_addr)->sin_addr.s_addr;
    // The name is copied into the answer here because freeaddrinfo releases the list together with
    // its strings.
    answer.canonical = list->ai_canonname ? list->ai_canonname : host;
    freeaddrinfo(list);
  }
  return answer;
}

}  // namespace

#if M_TEST_SEAMS
void MSetNameLookupForTests(int (*lookup)(char const* host, addrinfo const* hints, addrinfo** answer)) {
  LookupSeam::Set(lookup);
}
#endif

void MNetEntity::ResolveName(MString const& text, std::atomic<bool> const* cancelled) {
  MCHARBuffer utf8 = text.GetUTF8(true);
  std::string host(utf8.GetPointer() ? utf8.GetPointer() : "");
  Answer answer;
  if (!cancelled) {
    answer = Lookup(host);
  } else {
    // The lookup's thread owns the name and the answer: given up, it finishes on its own.
    auto const shared = std::make_shared<Answer>();
    // The lambda holds its own copies of the pointer and the host, so both outlive this call when
    // it throws on a cancel.
    MJobThread lookup([shared, host] { *shared = Lookup(host); });
    for (;;) {
      if (lookup.EndsWithin(kCancelPollMs)) break;
      // The flag is read only after a wait has run out, so a lookup that ends within the same 10
      // ms still delivers its answer.
      if (cancelled->load()) MThrow(512, "Could not resolve network name \"{0}\".", text);
    }
    // Read only once the thread has ended, so the answer needs no lock.
    answer = *shared;
  }
  if (!answer.found) MThrow(512, "Could not resolve network name \"{0}\".", text);
  address.address = answer.address;
  // The text may be this very member, as when ResolveHost calls, so the name is replaced only
  // after the last use of the text.
  name = MString(std::string_view(answer.canonical));
  resolved = 1;
}

void MNetEntity::ResolveHost() {
  char local[256];
  if (gethostname(local, sizeof local) != 0) MThrow(512, "Could not resolve host network name.");
  // A name that fills the buffer may come back cut off without its terminator.
  local[sizeof local - 1] = 0;
  name = MString(local);
  ResolveName(name);
}

void MNetEntity::ResolveIP(MIPADDRESS ip, int family) {
  address = ip;
  resolved = 1;
  name.Clear();
  if (family != AF_INET) return;
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr.s_addr = ip.address;
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name fail; otherwise its dotted text would be stored as
  // the name.
  if (getnameinfo(reinterpret_cast<sockaddr const*>(&socketAddress), sizeof socketAddress, host, sizeof host, nullptr,
                  0, NI_NAMEREQD) == 0)
    name = MString(host);
}

void MNetEntity::Resolve(MString const& text, std::atomic<bool> const* cancelled) {
  MIPADDRESS ip;
  if (ip.ParseString(text))
    ResolveName(text, cancelled);
  else
    ResolveIP(ip, 0);
}
