// The platform's transfer of a URL stream: it chooses the road of a load
// when the stream starts. "app:/initialContent" (any case) is the embedded
// movie, served in one call from the byte range the program registered;
// file, "app:/" and "app-storage:/" URLs are read through the file manager,
// on the calling thread up to 65,536 bytes (or for a synchronous stream) and
// by a reader thread above that; every other URL goes to the host URL
// connection (HttpTransfer.h).
//
// Invariant: the reader thread is the stream's only worker of a file load;
// it marks the worker finished as the last thing it does, and a reader that
// abort woke never waits again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "player/url/PlatformURLStream.h"

class CoreFileManager;

namespace platform::curl {
class HostURLConnection;
}

namespace net {

// What the program hands the platform streams: the embedded movie (empty:
// none, "app:/initialContent" is then an "app:/" file), the file manager,
// the folders of "app:/" and "app-storage:/" (absolute native paths; empty:
// such URLs fail) and the host URL connection (null: network loads fail).
struct PlatformURLRoads {
  std::span<const uint8_t> embeddedMovie;
  CoreFileManager* files = nullptr;
  std::string applicationFolder;
  std::string storageFolder;
  platform::curl::HostURLConnection* connection = nullptr;
};

// File data moves in blocks of this size.
constexpr size_t kFileBlockSize = 65536;

std::unique_ptr<URLTransfer> makePlatformTransfer(const PlatformURLRoads& roads);

// The native path of a file URL as the file road finds it: the manager's
// path of the URL, else the URL retried as "file:///" plus what follows
// "file://localhost" or "file://". Empty when no existing file answers.
std::string findFileOfUrl(CoreFileManager& files, const char* url);

}  // namespace net
