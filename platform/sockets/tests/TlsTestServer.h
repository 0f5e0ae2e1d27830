// What the TLS tests share: `openssl s_server -rev` on 127.0.0.1 for one
// connection (each line comes back reversed), and the certificates the
// openssl command makes for it, trusted through SSL_CERT_FILE.
//
// Invariant: the certificates of a folder are made once and trusted for the
// rest of the process (SSL_CERT_FILE names the folder's authority; the
// system's own are hidden behind an empty SSL_CERT_DIR).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace net::test {

// Makes, in the folder: ca.pem (the trusted authority), server.pem and
// server.key (its certificate for localhost), foreign.pem and foreign.key
// (self-signed for localhost), expired.pem and expired.key (the
// authority's, expired); then trusts the authority. False when openssl
// failed.
inline bool makeTestCertificates(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "nothing");
  const std::string d = folder.string();
  const std::string script =
      "cd '" + d + "' && " +
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=PlumoTestCA "
      "&& openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=localhost "
      "&& printf 'subjectAltName=DNS:localhost\\n' > san.ext "
      "&& openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days "
      "2 "
      "-extfile san.ext "
      "&& openssl req -x509 -newkey rsa:2048 -nodes -keyout foreign.key -out foreign.pem -days 2 "
      "-subj /CN=localhost -addext subjectAltName=DNS:localhost "
      // An expired certificate of the trusted authority, issued by `openssl
      // ca` with validity dates in the past.
      "&& printf '[ca]\\ndefault_ca=test\\n[test]\\ndatabase=index.txt\\nnew_certs_dir=.\\n"
      "serial=serial\\ndefault_md=sha256\\npolicy=any\\nunique_subject=no\\n[any]\\n"
      "commonName=supplied\\n' > ca.cnf "
      "&& : > index.txt && echo 01 > serial "
      "&& openssl req -newkey rsa:2048 -nodes -keyout expired.key -out expired.csr -subj /CN=localhost "
      "&& openssl ca -batch -notext -config ca.cnf -cert ca.pem -keyfile ca.key -in expired.csr "
      "-out expired.pem -startdate 20200101000000Z -enddate 20200102000000Z -extfile san.ext";
  if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0) return false;
  setenv("SSL_CERT_FILE", (folder / "ca.pem").c_str(), 1);
  setenv("SSL_CERT_DIR", (folder / "nothing").c_str(), 1);
  return true;
}

// One s_server for one connection; stopped (killed) with the object.
class TlsServer {
 public:
  TlsServer(const std::filesystem::path& certificate, const std::filesystem::path& key) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string cert = certificate.string();
    const std::string keyText = key.string();
    std::vector<const char*> argv = {"openssl", "s_server",   "-accept", "127.0.0.1:0",
                                     "-cert",   cert.c_str(), "-key",    keyText.c_str(),
                                     "-rev",    "-naccept",   "1",       nullptr};
    if (posix_spawnp(&m_pid, "openssl", &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
      m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    m_output = fdopen(out[0], "r");
    char line[256];
    while (m_output && fgets(line, sizeof line, m_output)) {
      if (sscanf(line, "ACCEPT 127.0.0.1:%d", &m_port) == 1) break;
    }
  }
  ~TlsServer() {
    signal(SIGKILL);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    if (m_output) fclose(m_output);
  }
  int port() const { return m_port; }
  void signal(int number) {
    if (m_pid > 0) kill(m_pid, number);
  }

 private:
  pid_t m_pid = 0;
  FILE* m_output = nullptr;
  int m_port = 0;
};

}  // namespace net::test
