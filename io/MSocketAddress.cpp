#include "io/MSocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "core/MBuffer.h"
#include "core/MError.h"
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

// The thread-safe resolver calls give the same answers as the classic ones (first address,
// official name) without their shared static storage, so several threads may resolve at once.
void MNetEntity::ResolveName(MString const& text) {
  MCHARBuffer utf8 = text.GetUTF8(true);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* answer = nullptr;
  if (getaddrinfo(utf8.GetPointer(), nullptr, &hints, &answer) != 0 || answer == nullptr) {
    MThrow(512, "Could not resolve network name \"{0}\".", text);
  }
  address.address = reinterpret_cast<sockaddr_in const*>(answer->ai_addr)->sin_addr.s_addr;
  name = answer->ai_canonname ? MString(answer->ai_canonname) : text;
  freeaddrinfo(answer);
  resolved = 1;
}

void MNetEntity::ResolveHost() {
  char local[256];
  if (gethostname(local, sizeof local) != 0) MThrow(512, "Could not resolve host network name.");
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
  if (getnameinfo(reinterpret_cast<sockaddr const*>(&socketAddress), sizeof socketAddress, host, sizeof host, nullptr,
                  0, NI_NAMEREQD) == 0)
    name = MString(host);
}

void MNetEntity::Resolve(MString const& text) {
  MIPADDRESS ip;
  if (ip.ParseString(text))
    ResolveName(text);
  else
    ResolveIP(ip, 0);
}
