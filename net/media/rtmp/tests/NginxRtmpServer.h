// Test helper: nginx with its RTMP module as an independent media server on
// the loopback interface. Each server runs in the foreground (no daemon, no
// master process) from a folder of its own with a configuration naming a
// free port, and is stopped and its folder removed with the object.
//
// Invariant: `port()` is nonzero only once the server accepts connections;
// `available()` is false only when the nginx binary or the module file is
// absent, so a test may skip for that and for nothing else, and only off CI
// (`PLUMO_NEEDS_NGINX_RTMP`).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "net/media/rtmp/tests/ForegroundServer.h"

namespace net::rtmptest {

inline constexpr const char* kNginxBinary = "/usr/sbin/nginx";
inline constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

// What a test that needs the server does: run, skip (a machine without the
// install), or fail: under CI (the environment's CI is "true") the set-up,
// scripts/install-deps.sh, installs the server, so its absence is a broken
// set-up, not a reason to pass.
enum class ServerAbsence { kRun, kSkip, kFail };
inline ServerAbsence serverAbsence(bool installed, const char* ciVariable) {
  if (installed) return ServerAbsence::kRun;
  return ciVariable && std::string_view(ciVariable) == "true" ? ServerAbsence::kFail : ServerAbsence::kSkip;
}

class NginxRtmpServer {
 public:
  static bool available() { return access(kNginxBinary, X_OK) == 0 && access(kRtmpModule, R_OK) == 0; }

  // application: the one application the server serves; chunkSize: the
  // chunk size it announces; playFolder, when given: the folder whose
  // files the application also plays on demand; directives: more of the
  // application's directives ("meta copy;": a publisher's metadata goes to
  // players as it was sent).
  explicit NginxRtmpServer(const std::string& application = "live", int chunkSize = 4096,
                           const std::string& playFolder = {}, const std::string& directives = {}) {
    if (!available()) return;
    static int serial = 0;
    m_folder = std::filesystem::temp_directory_path() /
               ("plumo_nginx_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(m_folder / "logs");
    // A port found free may be taken before nginx binds it: try a few.
    for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
      const int port = freePort();
      if (port == 0) continue;
      writeConfiguration(port, application, chunkSize, playFolder, directives);
      if (start() && waitForListener(port)) {
        m_port = port;
        break;
      }
      stop();
    }
  }
  ~NginxRtmpServer() {
    stop();
    if (!m_folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_folder, ignored);
    }
  }
  NginxRtmpServer(const NginxRtmpServer&) = delete;
  NginxRtmpServer& operator=(const NginxRtmpServer&) = delete;

  int port() const { return m_port; }
  // A loopback port nothing listened on a moment ago (found free and let
  // go): where a connect is refused.
  static int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    ::close(fd);
    return port;
  }

  std::string errorLog() const {
    std::ifstream in(m_folder / "logs" / "error.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static bool canConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  void writeConfiguration(int port, const std::string& application, int chunkSize,
                          const std::string& playFolder, const std::string& directives) {
    std::ofstream out(m_folder / "nginx.conf");
    out << "load_module " << kRtmpModule << ";\n"
        << "daemon off;\nmaster_process off;\n"
        << "pid " << (m_folder / "nginx.pid").string() << ";\n"
        << "error_log " << (m_folder / "logs" / "error.log").string() << " info;\n"
        << "events { worker_connections 64; }\n"
        << "rtmp { server { listen 127.0.0.1:" << port << "; chunk_size " << chunkSize << "; application "
        << application << " { live on; " << (playFolder.empty() ? "" : "play " + playFolder + "; ")
        << directives << " } } }\n";
  }

  bool start() {
    const std::string prefix = m_folder.string() + "/";
    return m_process.start({kNginxBinary, "-p", prefix, "-c", (m_folder / "nginx.conf").string(), "-e",
                            (m_folder / "logs" / "error.log").string()});
  }

  // Until the port accepts, or the server has exited (a taken port).
  bool waitForListener(int port) {
    return m_process.waitUntilReady([port] { return canConnect(port); });
  }

  void stop() { m_process.stop(); }

  std::filesystem::path m_folder;
  ForegroundServer m_process;
  int m_port = 0;
};

// The AMF0 connect command of transaction 1 for an application, with the
// fields a server needs: the application name and the URL it was given.
inline std::vector<uint8_t> connectCommand(const std::string& application, const std::string& url) {
  std::vector<uint8_t> out;
  auto text = [&out](const std::string& s) {
    out.push_back(uint8_t(s.size() >> 8));
    out.push_back(uint8_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  auto stringValue = [&](const std::string& s) {
    out.push_back(0x02);
    text(s);
  };
  stringValue("connect");
  out.insert(out.end(), {0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0});  // the number 1
  out.push_back(0x03);
  text("app");
  stringValue(application);
  text("tcUrl");
  stringValue(url);
  text("objectEncoding");
  out.insert(out.end(), {0x00, 0, 0, 0, 0, 0, 0, 0, 0});
  out.insert(out.end(), {0x00, 0x00, 0x09});
  return out;
}

}  // namespace net::rtmptest

// The first statement of a test that needs nginx and its RTMP module:
// skips without them, or fails under CI (`serverAbsence`).
#define PLUMO_NEEDS_NGINX_RTMP()                                                                           \
  do {                                                                                                     \
    const ::net::rtmptest::ServerAbsence absence =                                                         \
        ::net::rtmptest::serverAbsence(::net::rtmptest::NginxRtmpServer::available(), std::getenv("CI"));  \
    const std::string missing = std::string("nginx or its RTMP module is not installed (") +               \
                                ::net::rtmptest::kNginxBinary + ", " + ::net::rtmptest::kRtmpModule + ")"; \
    if (absence == ::net::rtmptest::ServerAbsence::kFail)                                                  \
      GTEST_FAIL() << missing << "; under CI scripts/install-deps.sh installs them";                       \
    if (absence == ::net::rtmptest::ServerAbsence::kSkip) GTEST_SKIP() << missing;                         \
  } while (0)
