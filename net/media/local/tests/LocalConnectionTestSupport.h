// What the local-connection tests share: a fake tick clock, a recording host,
// and a connection and a queued message that record what the manager does
// with them.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/media/local/LocalConnectionManager.h"
#include "net/media/local/LocalConnectionSegments.h"

namespace net::testing {

// Time moves only when a test sets now. A manager reads it at its outermost lock, so a test must
// change it before that lock for the new time to count.
class FakeTicks final : public LocalTickClock {
 public:
  uint32_t tickCount() override { return now; }
  uint32_t now = 1000;
};

struct RecordingHost final : LocalConnectionHost {
  void reapZeroCountTable() override { ++reaps; }
  void collectFully() override { ++collections; }
  void reportSandboxViolation(const LocalConnectionViolation& v) override { violations.push_back(v); }
  void noteActivity() override { ++activity; }
  int reaps = 0;
  int collections = 0;
  int activity = 0;
  std::vector<LocalConnectionViolation> violations;
};

// A listening connection; its object is a token the test owns.
class TestConnection final : public LocalConnection {
 public:
  // The object pointer serves only as an identity and is never dereferenced here, so any address
  // will do.
  TestConnection(const void* object, std::string name, int32_t sandbox, char kind = '3')
      : m_object(object), m_name(std::move(name)), m_sandbox(sandbox), m_kind(kind) {}
  const void* scriptObject() const override { return m_object; }
  const std::string& name() const override { return m_name; }
  char kind() const override { return m_kind; }
  int32_t sandboxType() const override { return m_sandbox; }
  // Same value as sandboxType(), so a test connection registers on behalf of its own sandbox.
  int32_t registrantSandbox() const override { return m_sandbox; }
  void deliver(std::span<const uint8_t> message, LocalConnectionViolation&) override {
    // Copies the bytes, as the span does not own them and tests read them after the poll.
    // Recording precedes the hook, which may close this very connection.
    received->emplace_back(message.begin(), message.end());
    if (onDeliver) onDeliver();
  }
  // A null object marks the connection as dead; the manager drops it, with its name, when it next
  // polls.
  void kill() { m_object = nullptr; }

  // Points at the connection's own vector unless a test redirects it to one that outlives the
  // connection.
  std::vector<std::vector<uint8_t>>* received = &m_own;
  std::function<void()> onDeliver;

 private:
  std::vector<std::vector<uint8_t>> m_own;
  const void* m_object;
  std::string m_name;
  int32_t m_sandbox;
  char m_kind;
};

// The statuses vector is borrowed and must still exist whenever reportStatus is called, which
// happens in a later poll, not on enqueue.
class TestItem final : public MsgQueueItem {
 public:
  TestItem(std::vector<uint8_t> bytes, int32_t expectedKind, int32_t version, int32_t sandbox,
           std::vector<int>* statuses)
      : m_bytes(std::move(bytes)),
        m_kind(expectedKind),
        m_version(version),
        m_sandbox(sandbox),
        m_statuses(statuses) {}
  std::span<const uint8_t> data() const override { return m_bytes; }
  int32_t expectedKind() const override { return m_kind; }
  int32_t senderVersion() const override { return m_version; }
  int32_t senderSandbox() const override { return m_sandbox; }
  void reportStatus(bool ok) override { m_statuses->push_back(ok ? 1 : 0); }

 private:
  std::vector<uint8_t> m_bytes;
  int32_t m_kind, m_version, m_sandbox;
  std::vector<int>* m_statuses;
};

// A message for the target: the AMF0 string, then the rest as given.
inline std::vector<uint8_t> messageTo(const std::string& target, std::vector<uint8_t> rest = {0x05}) {
  // The length is two bytes, high byte first, so a target may have at most 65535 bytes. For "x"
  // the result is 02 00 01 'x' 05, five bytes in all.
  std::vector<uint8_t> m = {0x02, uint8_t(target.size() >> 8), uint8_t(target.size())};
  m.insert(m.end(), target.begin(), target.end());
  m.insert(m.end(), rest.begin(), rest.end());
  return m;
}

}  // namespace net::testing
