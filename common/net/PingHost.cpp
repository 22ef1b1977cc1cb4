/*
 * Sends a single ICMP echo and waits for the matching reply. PingHost resolves the host, opens a
 * socket through OpenIcmp, builds the request and then loops on poll and recvfrom, passing over
 * packets that are not its own until the reply comes or the deadline passes. How a packet is
 * parsed and matched depends on the kind of socket OpenIcmp got. Failures leave their code in a
 * per-thread variable, where 0 also stands for an unresolved name or a time-out.
 */
#include "net/PingHost.h"

#include "net/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

thread_local int t_lastError = 0;

struct IcmpSocket {
  int fd = -1;
  bool raw = false;
  ~IcmpSocket() {
    if (fd >= 0) ::close(fd);
  }
};

bool OpenIcmp(IcmpSocket& socket) {
  socket.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (socket.fd >= 0) return true;
  socket.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  socket.raw = socket.fd >= 0;
  return socket.raw;
}

// Ones' complement sum over 16-bit pairs, low byte first, with carries folded back in. An odd last
// byte counts as if a zero followed it. For FF FF 01 00 the sum is 0x10000, which folds to 0x0001
// and gives 0xFFFE.
uint16_t Checksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2)
    sum += static_cast<uint32_t>(data[i] | (data[i + 1] << 8));
  if (length & 1) sum += data[length - 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

bool Resolve(const char* host, in_addr& address) {
  if (host == nullptr || *host == '\0') return false;
  uint32_t found = 0;
  if (!LookupHostIPv4(host, found)) return false;
  address.s_addr = found;
  return true;
}

}  // namespace

int PingGetLastError() { return t_lastError; }

bool PingIsAvailable() {
  IcmpSocket socket;
  return OpenIcmp(socket);
}

bool PingHost(const char* host, PingReply* result, uint8_t ttl, unsigned timeoutMs, int dataSize,
              uint8_t tos, bool dontFragment) {
  t_lastError = 0;
  in_addr target{};
  if (!Resolve(host, target)) return false;

  IcmpSocket socket;
  if (!OpenIcmp(socket)) {
    t_lastError = kPingErrorNoIcmp;
    return false;
  }
  int ttlValue = ttl, tosValue = tos;
  ::setsockopt(socket.fd, IPPROTO_IP, IP_TTL, &ttlValue, sizeof ttlValue);
  ::setsockopt(socket.fd, IPPROTO_IP, IP_TOS, &tosValue, sizeof tosValue);
  if (dontFragment) {
    int discover = IP_PMTUDISC_DO;
    ::setsockopt(socket.fd, IPPROTO_IP, IP_MTU_DISCOVER, &discover, sizeof discover);
  }

  // Negative sizes become 0 and only the low 8 bits count: 300 sends 44 bytes, 256 sends none.
  size_t payload = static_cast<size_t>(dataSize < 0 ? 0 : dataSize) & 0xFF;
  std::vector<uint8_t> request(sizeof(icmphdr) + payload, 'E');
  icmphdr header{};
  header.type = ICMP_ECHO;
  const uint16_t id = static_cast<uint16_t>(::getpid() ^ 0x5A5A);
  static thread_local uint16_t sequence = 0;
  const uint16_t seq = ++sequence;
  header.un.echo.id = htons(id);
  header.un.echo.sequence = htons(seq);
  std::memcpy(request.data(), &header, sizeof header);
  // The sum covers the checksum field itself, which must still be zero here; hence the header is
  // copied in twice, before and after.
  header.checksum = Checksum(request.data(), request.size());
  std::memcpy(request.data(), &header, sizeof header);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = target;
  auto start = std::chrono::steady_clock::now();
  if (::sendto(socket.fd, request.data(), request.size(), MSG_NOSIGNAL,
               reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
    t_lastError = errno;
    return false;
  }

  // Room for the longest IP header (60), the ICMP header and the payload, with 28 bytes to spare,
  // so an over-long reply shows as a length mismatch below instead of being cut to the expected
  // size.
  std::vector<uint8_t> reply(payload + 28 + 60 + sizeof(icmphdr));
  auto deadline = start + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    // The deadline is fixed once, so unrelated packets and interrupted calls use up the wait and
    // do not restart it.
    if (now >= deadline) return false;
    int wait = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    pollfd entry{socket.fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, wait < 1 ? 1 : wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t got = ::recvfrom(socket.fd, reply.data(), reply.size(), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      t_lastError = errno;
      return false;
    }
    const uint8_t* icmp = reply.data();
    size_t length = static_cast<size_t>(got);
    if (socket.raw) {
      if (length < sizeof(iphdr)) continue;
      // A raw IPv4 socket delivers the IP header too. Its length is the low four bits of the first
      // byte, in 4-byte words: 0x45 gives 5 * 4 = 20.
      size_t ipLength = static_cast<size_t>(reply[0] & 0x0F) * 4;
      if (length < ipLength) continue;
      icmp += ipLength;
      length -= ipLength;
    }
    if (length < sizeof(icmphdr)) continue;
    icmphdr answer;
    std::memcpy(&answer, icmp, sizeof answer);
    if (answer.type != ICMP_ECHOREPLY || ntohs(answer.un.echo.sequence) != seq) continue;
    // A datagram socket's identifier is chosen by the system; a raw socket sees every
    // reply of the machine and must pick out its own.
    if (socket.raw && (ntohs(answer.un.echo.id) != id || from.sin_addr.s_addr != target.s_addr))
      continue;
    auto elapsed = std::chrono::steady_clock::now() - start;
    const uint8_t* data = icmp + sizeof(icmphdr);
    size_t dataLength = length - sizeof(icmphdr);
    bool ours = dataLength == payload;
    for (size_t i = 0; ours && i < dataLength; ++i) ours = data[i] == 'E';
    // A reply that matches by sequence but carries other data ends the ping with an error; the
    // loop does not wait for another.
    if (!ours) {
      t_lastError = kPingErrorUnexpectedData;
      return false;
    }
    if (result) {
      result->address = from.sin_addr.s_addr;
      result->roundTripMs = static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
      result->status = 0;
    }
    return true;
  }
}
