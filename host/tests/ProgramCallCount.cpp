// A library the program-level tests preload into `plumo`: it counts the
// process's reads of the proxy variables and the netlink sockets bound to
// the address-change groups (a started network detector each), and writes
// the counts, one "NAME COUNT" line each, to the file PLUMO_CALL_COUNT_FILE
// names when the process exits. The calls themselves go on to the C
// library's.
#include <dlfcn.h>
#include <linux/netlink.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<int> httpProxyReads{0};
std::atomic<int> httpsProxyReads{0};
std::atomic<int> addressListeners{0};

using GetenvFunction = char* (*)(const char*);
using BindFunction = int (*)(int, const sockaddr*, socklen_t);

GetenvFunction realGetenv() {
  static const auto function = reinterpret_cast<GetenvFunction>(dlsym(RTLD_NEXT, "getenv"));
  return function;
}

__attribute__((destructor)) void writeCounts() {
  const char* path = realGetenv()("PLUMO_CALL_COUNT_FILE");
  if (!path) return;
  if (FILE* out = std::fopen(path, "w")) {
    std::fprintf(out, "http_proxy %d\nhttps_proxy %d\naddress_listeners %d\n", httpProxyReads.load(),
                 httpsProxyReads.load(), addressListeners.load());
    std::fclose(out);
  }
}

}  // namespace

extern "C" char* getenv(const char* name) {
  if (std::strcmp(name, "http_proxy") == 0) ++httpProxyReads;
  if (std::strcmp(name, "https_proxy") == 0) ++httpsProxyReads;
  return realGetenv()(name);
}

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) {
  static const auto real = reinterpret_cast<BindFunction>(dlsym(RTLD_NEXT, "bind"));
  if (address && length >= sizeof(sockaddr_nl) && address->sa_family == AF_NETLINK) {
    sockaddr_nl netlink;
    std::memcpy(&netlink, address, sizeof netlink);
    if (netlink.nl_groups != 0) ++addressListeners;
  }
  return real(fd, address, length);
}
