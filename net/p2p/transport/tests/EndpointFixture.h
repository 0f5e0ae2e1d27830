// Shared pieces of the endpoint's tests: a platform adapter that records
// every call on a clock the test sets, a session whose answers the test
// scripts, and a fixture that makes an endpoint over them with the
// pass-through crypto adapter (so datagram bytes are the plain packet).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/testsupport/PlainCryptoAdapter.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFP::test {

using Bytes = std::vector<uint8_t>;

class RecordingPlatform : public IPlatformAdapter {
 public:
  struct Work {
    int32_t kind;
    RTMFPUtil::Object* item;
  };

  uint32_t getCurrentTime() override { return clock; }
  void deadlineMovedEarlier() override { ++deadlineReports; }
  void postWork(int32_t kind, RTMFPUtil::Object* item, void*) override { work.push_back({kind, item}); }
  void notifyWhenWritable(int32_t interfaceKind) override { writableRequests.push_back(interfaceKind); }
  bool sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr*, uint32_t,
                    int32_t) override {
    sent.emplace_back(bytes, bytes + length);
    return true;
  }
  void onShutdownComplete(int32_t kind, RTMFPUtil::Object*) override { shutdowns.push_back(kind); }

  // Hands every posted item back, as the platform must.
  void runWork(Instance& instance) {
    while (!work.empty()) {
      const Work next = work.front();
      work.erase(work.begin());
      instance.doWork(next.kind, next.item);
    }
  }

  uint32_t clock = 1000000;
  int32_t deadlineReports = 0;
  std::vector<Work> work;
  std::vector<int32_t> writableRequests;
  std::vector<Bytes> sent;
  std::vector<int32_t> shutdowns;
};

// A session whose transmit answers come from a script (then 0), that logs
// its name on every transmit and ping, and leaves the endpoint when closed.
class ScriptedSession : public Session {
 public:
  ScriptedSession(Instance* instance, char name, std::string* log)
      : Session(instance), m_name(name), m_log(log) {}

  int32_t transmit(int32_t, int32_t, int32_t priority) override {
    *m_log += m_name;
    *m_log += char('0' + priority);
    if (answers.empty()) return 0;
    const int32_t answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  SessionKey* packetKey(uint32_t, bool) override { return nullptr; }
  void onPacket(const RTMFPUtil::Sockaddr*, uint32_t sessionId, int32_t) override {
    packets.push_back(sessionId);
    uint8_t type = 0;
    uint32_t length = 0;
    while (const uint8_t* payload = instance()->readNextChunk(&type, &length)) {
      chunks.push_back({type, Bytes(payload, payload + length)});
    }
    lastType = type;
  }

  void onUndecryptablePacket(const RTMFPUtil::Sockaddr*, int32_t, const uint8_t*, uint32_t) override {
    ++undecryptable;
  }

  int32_t state() const override { return m_state; }
  void close(int32_t mode) override {
    closeModes.push_back(mode);
    m_state = kClosed;
    if (leavesOnClose) instance()->removeSession(sessionId());
  }
  void sendKeepalivePing() override {
    *m_log += 'p';
    *m_log += m_name;
  }
  uint32_t lastSendTime() const override { return lastSend; }
  bool hasUnacknowledgedData() const override { return unacknowledged; }

  void setState(int32_t state) { m_state = state; }

  struct Chunk {
    uint8_t type;
    Bytes payload;
  };
  std::vector<int32_t> answers;
  std::vector<int32_t> closeModes;
  std::vector<uint32_t> packets;
  std::vector<Chunk> chunks;
  uint8_t lastType = 0;
  int32_t undecryptable = 0;
  uint32_t lastSend = 0;
  bool unacknowledged = false;
  bool leavesOnClose = true;

 private:
  char m_name;
  std::string* m_log;
  int32_t m_state = kOpen;
};

class EndpointTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    instance = new Instance(&platform, &api, &crypto, &metadata);
  }
  void TearDown() override {
    if (instance) instance->release();
    instance = nullptr;
    UtilTest::TearDown();
  }
  ScriptedSession* addSession(char name) {
    auto* session = new ScriptedSession(instance, name, &log);
    instance->addSession(session);
    session->release();
    return session;
  }

  RecordingPlatform platform;
  IAPIAdapter api;
  PlainCryptoAdapter crypto;
  RTMPMetadataAdapter metadata{true};
  Instance* instance = nullptr;
  std::string log;
};

}  // namespace RTMFP::test
