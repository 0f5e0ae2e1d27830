// libFuzzer entry of the policy-file reader (clang builds only). The first
// byte of an input picks the file's road (http, https, a socket file on
// port 843 or on 5000), the rest is the text. Whatever the text, reading it
// ends, and a text that is not a valid policy file leaves no grant behind;
// the grants that remain answer requests without failing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "player/core/PolicyFile.h"
#include "player/core/PolicyFileManager.h"

namespace {

// One heap and collector for the roots of the files, entered for the life
// of the process; a manager without a player, so messages go nowhere.
struct FuzzRuntime {
  FuzzRuntime() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    if (!gc::heapCreate(config)) __builtin_trap();
    gc = new gc::GC(gc::heapInstance(), gc::kGCModeIncremental);
  }
  gc::GC* gc;
  player::PolicyFileManager manager;
};

FuzzRuntime* gRuntime = nullptr;

constexpr const char* kRoads[] = {"http://f.example/crossdomain.xml", "https://f.example/crossdomain.xml",
                                  "xmlsocket://f.example:843", "xmlsocket://f.example:5000"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static FuzzRuntime runtime;
  gRuntime = &runtime;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const char* url = kRoads[data[0] & 3];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto file = std::make_unique<player::PolicyFile>(&gRuntime->manager, nullptr, url, (data[0] & 2) != 0,
                                                   gRuntime->gc);
  const bool valid = file->parse(text.c_str());
  if (!valid && file->hasGrants()) std::abort();
  const std::vector<std::string> headers = {"X-A", "soapaction"};
  for (int32_t port : {0, 80, 843, 1024, 65535}) {
    for (const char* requester : {"*", "a.f.example", "10.0.0.1"}) {
      file->grants(player::kGrantAccess, requester, (data[0] & 4) != 0, headers, port);
      file->grants(player::kGrantHeaders, requester, (data[0] & 4) != 0, headers, port);
    }
  }
  return 0;
}
