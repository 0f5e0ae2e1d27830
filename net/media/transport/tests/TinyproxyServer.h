// Test helper: tinyproxy as an independent HTTP proxy on the loopback
// interface. It runs in the foreground from a folder of its own in the
// build tree (configuration, log and pid file all there), listens on a free
// loopback port and allows CONNECT to the one port given; the object stops
// it and removes the folder.
//
// Invariant: `port()` is nonzero only once the proxy has logged that it
// accepts connections; `available()` is false only when the binary is
// absent, so a test may skip for that and for nothing else.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "net/media/rtmp/tests/ForegroundServer.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"

namespace net::transporttest {

inline constexpr const char* kTinyproxyBinary = "/usr/bin/tinyproxy";

class TinyproxyServer {
 public:
  static bool available() { return access(kTinyproxyBinary, X_OK) == 0; }

  // parent: the folder the proxy's own folder is made in (the build tree);
  // connectPort: the one port CONNECT may reach.
  TinyproxyServer(const std::filesystem::path& parent, int connectPort) {
    if (!available()) return;
    static int serial = 0;
    m_folder = parent / ("tinyproxy_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(m_folder);
    // A port found free may be taken before the proxy binds it: try a few.
    for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
      const int port = rtmptest::NginxRtmpServer::freePort();
      if (port == 0) continue;
      std::filesystem::remove(logPath());
      writeConfiguration(port, connectPort);
      if (start() && waitForListener()) m_port = port;
      else stop();
    }
  }
  ~TinyproxyServer() {
    stop();
    if (!m_folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_folder, ignored);
    }
  }
  TinyproxyServer(const TinyproxyServer&) = delete;
  TinyproxyServer& operator=(const TinyproxyServer&) = delete;

  int port() const { return m_port; }
  // The proxy's log so far: its "Request" lines name what it was asked.
  std::string log() const {
    std::ifstream in(logPath());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path logPath() const { return m_folder / "tinyproxy.log"; }

  void writeConfiguration(int port, int connectPort) {
    std::ofstream out(m_folder / "tinyproxy.conf");
    out << "Port " << port << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 16\n"
        << "LogLevel Info\nLogFile \"" << logPath().string() << "\"\nPidFile \""
        << (m_folder / "tinyproxy.pid").string() << "\"\nConnectPort " << connectPort << "\n";
  }

  bool start() {
    return m_process.start({kTinyproxyBinary, "-d", "-c", (m_folder / "tinyproxy.conf").string()});
  }

  // Until the log says the proxy accepts, or it has exited (a taken port).
  bool waitForListener() {
    return m_process.waitUntilReady(
        [this] { return log().find("Accepting connections") != std::string::npos; });
  }

  void stop() { m_process.stop(); }

  std::filesystem::path m_folder;
  rtmptest::ForegroundServer m_process;
  int m_port = 0;
};

}  // namespace net::transporttest
