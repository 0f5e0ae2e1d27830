// Socket policy-file fetches against a python3 policy server on 127.0.0.1
// (policy_socket_server.py): the request bytes, the answer's end at a NUL
// or at the close, the early refusal of another protocol, the size cap,
// the time-out of implied files, duplicates by address, and a socket
// request decided through a master file on a high port and on 843.
#include "net/sockets/PolicyFileSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/tests/WaitFor.h"
#include "player/core/tests/PolicyFileFixture.h"
#include "player/security/SecurityCallbackData.h"

namespace net::test {
namespace {

using namespace player;
using player::test::PolicyFileTestBase;

player::ListedPlayer* const kPlayer = reinterpret_cast<player::ListedPlayer*>(0x1000);

class QuietHost : public ASyncHost {
 public:
  void wakeMainThreadForMessages(NetworkASync*) override {}
};

class FixedSocketHost : public SocketHost {
 public:
  int32_t timerMilliseconds() override { return 1000; }
  int32_t effectiveMovieVersion() override { return 10; }
  bool isPlayerBusy() override { return false; }
};

// The policy server of one mode; it prints its port, then "closed" for
// every connection the client closed after the answer.
class PolicyServer {
 public:
  PolicyServer(const char* mode, int port, int count = 0) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    const std::string portText = std::to_string(port), countText = std::to_string(count);
    m_pid = fork();
    if (m_pid == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      execl("/usr/bin/python3", "python3", PLUMO_POLICY_SOCKET_SERVER, mode, portText.c_str(),
            countText.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    m_output = output[0];
    m_port = std::atoi(readLine(10000).c_str());
  }
  ~PolicyServer() {
    if (m_input != -1) close(m_input);
    if (m_output != -1) close(m_output);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  int port() const { return m_port; }
  // The next line of the server's output, or "" after the wait.
  std::string readLine(int milliseconds) {
    std::string line;
    pollfd entry{m_output, POLLIN, 0};
    while (poll(&entry, 1, milliseconds) == 1) {
      char c;
      if (read(m_output, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
    return line;
  }

 private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  int m_port = 0;
};

class PolicyFileSocketTest : public PolicyFileTestBase {
 protected:
  void SetUp() override {
    PolicyFileTestBase::SetUp();
    manager().m_pFetcher = &fetcher;
    requester = security().make("http://app.example/movie.swf");
  }
  void TearDown() override {
    manager().clear();
    manager().m_pFetcher = nullptr;
    // Bounded: the sockets' workers end once their connects return.
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          for (auto* target = sockets.firstTarget(); target; target = target->nextTarget()) {
            if (auto* socket = target->asNetSocket()) socket->setConnectionState(0, 1);
          }
          sockets.reapClosedTargets(nullptr);
          return sockets.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
    PolicyFileTestBase::TearDown();
  }
  // A socket file in the manager's list for the host and port.
  PolicyFile* socketFile(const std::string& host, int port, bool named) {
    const std::string url = "xmlsocket://" + host + ":" + std::to_string(port);
    auto* file = new PolicyFile(&manager(), domainOf("http://" + host + "/"), url.c_str(), true);
    file->m_bExplicit = named;
    file->m_bTimeoutEnabled = !named;
    manager().add(file);
    return file;
  }
  // Polls the sockets every 2 ms until done says so.
  template <class Done>
  bool pollUntil(Done done) {
    return base::test::turnUntil(done, [&] {
      pollSockets(sockets);
      sockets.reapClosedTargets(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
  SecurityCallbackData* request(const std::string& target, int32_t* verdict) {
    return new SecurityCallbackData(
        player, requester, [verdict](SecurityCallbackData*, bool allowed) { *verdict = allowed ? 1 : 0; },
        requester->urlText(), target.c_str(), requester->urlText(), target.c_str(),
        SecurityCallbackData::kDomainExact, false, false);
  }

  QuietHost queueHost;
  ASyncManager sockets{queueHost};
  FixedSocketHost socketHost;
  SocketPolicyFetcher fetcher{sockets, kPlayer, socketHost};
  SecurityContext* requester = nullptr;
};

struct AnswerCase {
  const char* name;
  const char* mode;
  int count;
  bool named;
  int32_t state;    // once the fetch has ended (5: loaded, put in force next pass)
  int32_t message;  // the log's message for the file (0: none)
  bool closedByPlayer;
};

TEST_F(PolicyFileSocketTest, AnswersEndAtANulOrTheCloseAndBadBeginningsFailEarly) {
  const AnswerCase cases[] = {
      {"NUL on an open connection", "nul-open", 0, false, kPolicyLoaded, IDS_CONSOLE_GOOD_POLICY_FILE, true},
      {"answer then close", "close", 0, false, kPolicyLoaded, IDS_CONSOLE_GOOD_POLICY_FILE, false},
      {"byte-order mark first", "bom", 0, false, kPolicyLoaded, IDS_CONSOLE_GOOD_POLICY_FILE, true},
      {"HTTP response", "http", 0, false, kPolicyRefused, IDS_CONSOLE_BAD_POLICY_FILE, true},
      {"another protocol's greeting", "greeting", 0, true, kPolicyRefused, IDS_CONSOLE_BAD_POLICY_FILE, true},
      {"20481 bytes", "flood", 20481, false, kPolicyRefused, IDS_CONSOLE_POLICY_FILE_TOO_BIG, true},
      {"30000 bytes", "flood", 30000, false, kPolicyRefused, IDS_CONSOLE_POLICY_FILE_TOO_BIG, true},
      {"close before any byte, implied", "hangup", 0, false, kPolicyFailed, 0, false},
      {"close before any byte, named", "hangup", 0, true, kPolicyFailed, IDS_CONSOLE_NO_POLICY_FILE, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    manager().clear();
    log.messages.clear();
    PolicyServer server(c.mode, 0, c.count);
    ASSERT_GT(server.port(), 0);
    PolicyFile* file = socketFile("127.0.0.1", server.port(), c.named);
    manager().process();
    ASSERT_EQ(file->m_state, kPolicyLoading);
    ASSERT_NE(file->m_pSocket, nullptr);
    EXPECT_EQ(manager().m_netConnectionsOutstanding, 1);
    ASSERT_TRUE(pollUntil([&] { return file->m_state != kPolicyLoading; }));
    EXPECT_EQ(file->m_state, c.state);
    EXPECT_EQ(manager().m_netConnectionsOutstanding, 0);
    if (c.message) {
      ASSERT_EQ(log.messages.size(), 1u);
      EXPECT_EQ(log.messages[0].id, c.message);
      // A refusal is an error for a file named by script, else a warning.
      const int32_t level = c.message == IDS_CONSOLE_GOOD_POLICY_FILE             ? kPolicyLogOk
                            : c.named || c.message != IDS_CONSOLE_BAD_POLICY_FILE ? kPolicyLogError
                                                                                  : kPolicyLogWarning;
      EXPECT_EQ(log.messages[0].level, level);
    } else {
      EXPECT_TRUE(log.messages.empty());
    }
    // The player closes the connection the server kept open: the answer
    // (or the refusal) came without waiting for the server's close.
    if (c.closedByPlayer) {
      EXPECT_EQ(server.readLine(5000), "closed");
    }
    EXPECT_TRUE(pollUntil([&] { return file->m_pSocket == nullptr; }));
    manager().process();
    if (c.state == kPolicyLoaded) {
      EXPECT_EQ(file->m_state, kPolicyInForce);
      EXPECT_EQ(file->m_access.size(), 1u);
    }
  }
}

TEST_F(PolicyFileSocketTest, SilenceTimesOutAnImpliedFileButNotANamedOne) {
  PolicyServer server("silent", 0);
  ASSERT_GT(server.port(), 0);
  clock.now = 100;
  PolicyFile* implied = socketFile("127.0.0.1", server.port(), false);
  PolicyFile* named = socketFile("localhost", server.port(), true);
  manager().process();
  ASSERT_TRUE(pollUntil([&] { return implied->m_address.isValid() && named->m_address.isValid(); }));
  clock.now = 100 + 3000;
  manager().process();
  EXPECT_TRUE(implied->m_bTimedOut);
  EXPECT_EQ(implied->m_state, kPolicyFailed);
  EXPECT_TRUE(log.has(IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT));
  EXPECT_FALSE(log.has(IDS_CONSOLE_NO_POLICY_FILE));
  EXPECT_EQ(server.readLine(5000), "closed");
  EXPECT_EQ(named->m_state, kPolicyLoading);
  EXPECT_NE(named->m_pSocket, nullptr);
  EXPECT_EQ(manager().m_netConnectionsOutstanding, 1);
  // The named file goes while its socket still waits: the socket lets go
  // and closes, and reports nothing.
  log.messages.clear();
  manager().clear();
  EXPECT_EQ(server.readLine(5000), "closed");
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(PolicyFileSocketTest, ARefusedConnectionFailsTheFileForAnotherTryLater) {
  int port;
  {
    PolicyServer server("silent", 0);
    port = server.port();
  }
  ASSERT_GT(port, 0);
  PolicyFile* file = socketFile("127.0.0.1", port, true);
  manager().process();
  ASSERT_TRUE(pollUntil([&] { return file->m_state != kPolicyLoading; }));
  EXPECT_EQ(file->m_state, kPolicyFailed);
  EXPECT_EQ(file->m_failReason, 0);
  EXPECT_TRUE(log.has(IDS_CONSOLE_NO_POLICY_FILE));
  EXPECT_EQ(manager().m_netConnectionsOutstanding, 0);
  EXPECT_EQ(file->m_pSocket, nullptr);
}

TEST_F(PolicyFileSocketTest, TwoFilesReachingOneAddressMakeADuplicateWhoseRequestsAreCheckedAgain) {
  PolicyServer server("nul-open", 0);
  ASSERT_GT(server.port(), 0);
  const std::string target = "xmlsocket://127.0.0.1:" + std::to_string(server.port());
  manager().m_masterSocketPort = server.port();
  // A third file for another host text that reaches the same address.
  PolicyFile* other = socketFile("localhost", server.port(), false);
  PolicyFile* files[2] = {socketFile("127.0.0.1", server.port(), false),
                          socketFile("127.0.0.1", server.port(), false)};
  int32_t verdicts[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    SecurityCallbackData* waiting = request(target, &verdicts[i]);
    waiting->setPort(server.port());
    files[i]->m_pFirstWaiting = files[i]->m_pLastWaiting = waiting;
  }
  manager().process();  // two fetches at a time: the third file waits
  ASSERT_TRUE(pollUntil([&] {
    return files[0]->m_state != kPolicyLoading && files[1]->m_state != kPolicyLoading &&
           manager().m_netConnectionsOutstanding == 0;
  }));
  const int duplicate = files[0]->m_state == kPolicyDuplicate ? 0 : 1;
  EXPECT_EQ(files[duplicate]->m_state, kPolicyDuplicate);
  EXPECT_EQ(files[1 - duplicate]->m_state, kPolicyLoaded);
  manager().process();
  EXPECT_EQ(files[1 - duplicate]->m_state, kPolicyInForce);
  EXPECT_EQ(verdicts[0], 1);
  EXPECT_EQ(verdicts[1], 1);
  ASSERT_TRUE(pollUntil([&] {
    manager().process();
    return other->m_state == kPolicyInForce;
  }));
  manager().m_masterSocketPort = kMasterSocketPort;
}

// A socket request decided through the host's master file, served on a
// high port (the manager's setting) and on 843 when the test may bind it.
TEST_F(PolicyFileSocketTest, ASocketRequestIsAllowedByTheMasterFile) {
  for (const bool masterPort : {false, true}) {
    SCOPED_TRACE(masterPort ? "port 843" : "a high port");
    if (masterPort && geteuid() != 0) {
      ADD_FAILURE() << "the 843 case needs root";
      continue;
    }
    manager().clear();
    PolicyServer server("nul-open", masterPort ? kMasterSocketPort : 0);
    ASSERT_GT(server.port(), 0);
    manager().m_masterSocketPort = server.port();
    int32_t verdict = -1;
    manager().checkRequest(request("xmlsocket://127.0.0.1:5000", &verdict));
    EXPECT_EQ(verdict, -1);
    PolicyFile* master = manager().m_pFirstPolicy;
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->m_bMaster);
    manager().process();
    ASSERT_TRUE(pollUntil([&] { return master->m_state == kPolicyLoaded; }));
    EXPECT_TRUE(master->m_address.isValid());
    manager().process();
    EXPECT_EQ(verdict, 1);
    EXPECT_EQ(master->m_state, kPolicyInForce);
    manager().m_masterSocketPort = kMasterSocketPort;
  }
}

}  // namespace
}  // namespace net::test
