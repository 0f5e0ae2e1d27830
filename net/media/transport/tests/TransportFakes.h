// What the transport's tests share: a socket that records what is asked of
// it (and reaches the network only when told to), a tunnel and proxy paths
// that record their calls, a connection and streams that record what the
// transport hands them, and a settable clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/NetMessageChannel.h"

namespace net::transporttest {

using Bytes = std::vector<uint8_t>;

struct SocketRecord {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> attempts;  // "tcp HOST:PORT", "tls HOST:PORT", "starttls HOST:0"
  std::vector<int32_t> sendSizes;
  Bytes sent;
  bool useNetwork = false;       // open and read through the real socket
  bool connectSucceeds = false;  // without the network
  int32_t secureStatus = kTlsNoConnection;
  bool closed = false;
  bool receiveReleased = false;  // a read blocked without the network returns -1
  bool hasLocal = false;         // the local address without the network
  PlatformSocketAddress local;

  std::vector<std::string> attemptsSoFar() {
    std::lock_guard<std::mutex> hold(mutex);
    return attempts;
  }
  Bytes sentSoFar() {
    std::lock_guard<std::mutex> hold(mutex);
    return sent;
  }
  void releaseReceive() {
    std::lock_guard<std::mutex> hold(mutex);
    receiveReleased = true;
    changed.notify_all();
  }
};

class RecordingSocket : public ZVSSLSocket {
 public:
  explicit RecordingSocket(std::shared_ptr<SocketRecord> record) : m_record(std::move(record)) {}

  bool open(const char* host, int port, bool flag) override {
    if (note("tcp", host, port)) return ZVSSLSocket::open(host, port, flag);
    return m_record->connectSucceeds;
  }
  int32_t openSecure(const char* host, int port, bool flag) override {
    if (note("tls", host, port)) return ZVSSLSocket::openSecure(host, port, flag);
    return m_record->secureStatus;
  }
  int32_t startSecure(const char* host) override {
    if (note("starttls", host, 0)) return ZVSSLSocket::startSecure(host);
    return m_record->secureStatus;
  }
  void close() override {
    {
      std::lock_guard<std::mutex> hold(m_record->mutex);
      m_record->closed = true;
      m_record->changed.notify_all();
    }
    ZVSSLSocket::close();
  }
  // Without the network a read blocks until the test releases it, whatever
  // closes meanwhile: a peer that never answers on a socket whose close
  // does not reach the read.
  int32_t receiveWaiting(uint8_t* buffer, int32_t capacity) override {
    if (m_record->useNetwork) return ZVSSLSocket::receiveWaiting(buffer, capacity);
    std::unique_lock<std::mutex> hold(m_record->mutex);
    m_record->changed.wait(hold, [this] { return m_record->receiveReleased; });
    return -1;
  }
  bool localAddress(PlatformSocketAddress& out) override {
    if (m_record->useNetwork) return ZVSSLSocket::localAddress(out);
    std::lock_guard<std::mutex> hold(m_record->mutex);
    out = m_record->hasLocal ? m_record->local : PlatformSocketAddress();
    return m_record->hasLocal;
  }
  int32_t send(const uint8_t* bytes, int32_t length) override {
    if (m_record->useNetwork) return ZVSSLSocket::send(bytes, length);
    std::lock_guard<std::mutex> hold(m_record->mutex);
    m_record->sendSizes.push_back(length);
    m_record->sent.insert(m_record->sent.end(), bytes, bytes + length);
    return length;
  }

 private:
  // Records the attempt; whether it goes to the network.
  bool note(const char* how, const char* host, int port) {
    std::lock_guard<std::mutex> hold(m_record->mutex);
    m_record->attempts.push_back(std::string(how) + " " + host + ":" + std::to_string(port));
    return m_record->useNetwork;
  }
  std::shared_ptr<SocketRecord> m_record;
};

// Records the tunnel's and the proxies' calls; neither ever succeeds.
struct RecordingPaths : TunnelPath, ProxyPaths {
  std::mutex mutex;
  std::vector<std::string> calls;  // "tunnel HOST:PORT[ tls]", "connect ...", "discover"

  bool open(const char* host, int32_t port, bool secure) override {
    add(std::string("tunnel ") + host + ":" + std::to_string(port) + (secure ? " tls" : ""));
    return false;
  }
  bool connectThroughHttpProxy(NetConnectionTransport&, const char* host, int32_t port,
                               bool forTls) override {
    add(std::string("connect ") + host + ":" + std::to_string(port) + (forTls ? " tls" : ""));
    return false;
  }
  bool discoverProxy(NetConnectionTransport&, const TransportOptions&, ProxyInfo*) override {
    add("discover");
    return false;
  }
  void add(std::string call) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> callsSoFar() {
    std::lock_guard<std::mutex> hold(mutex);
    return calls;
  }
};

struct ManualClock {
  uint32_t now = 1000;
  static uint32_t read(void* context) { return static_cast<ManualClock*>(context)->now; }
};

class FakeStream;

// A connection with a handoff slot, its channel, streams and posted codes.
class FakeConnection : public TransportConnection {
 public:
  FakeConnection() : channel(this, nullptr) {}
  ~FakeConnection() override;

  TCMessage* takeConnectHandoff() override {
    std::lock_guard<std::mutex> hold(m_mutex);
    TCMessage* value = handoff;
    if (value && value != kConnectHandoffTaken) handoff = kConnectHandoffTaken;
    return value;
  }
  void setConnectHandoff(TCMessage* message) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (handoff != kConnectHandoffTaken) delete handoff;
    handoff = message;
    ++handoffsStored;
  }
  NetMessageChannel& connectionChannel() override { return channel; }
  RankedSection& streamListLock() override { return streamLock; }
  TransportStream* findStream(uint32_t streamId) override;
  void postStatusCode(std::string_view code) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    posted.emplace_back(code);
  }
  bool survivesTransportLoss() const override { return survives; }
  void queuePeerWork() override { ++peerWork; }

  std::vector<std::string> postedSoFar() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return posted;
  }
  int handoffsStoredSoFar() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return handoffsStored;
  }

  NetMessageChannel channel;
  RankedSection streamLock{kRankStreamList};
  std::vector<std::unique_ptr<FakeStream>> streams;
  TCMessage* handoff = nullptr;
  int handoffsStored = 0;
  std::vector<std::string> posted;
  bool survives = false;
  std::atomic<int> peerWork{0};

 private:
  std::mutex m_mutex;
};

// A stream with a channel per media kind that records the routes taken.
class FakeStream : public TransportStream {
 public:
  FakeStream(FakeConnection* connection, uint32_t id)
      : id(id), channels{{connection, this}, {connection, this}, {connection, this}, {connection, this}} {}
  ~FakeStream() override {
    for (TCMessage* message : received) delete message;
  }

  uint32_t streamId() const override { return id; }
  NetMessageChannel* channelForKind(int kind) override {
    return kind >= 0 && kind < 4 ? &channels[kind] : nullptr;
  }
  void countMessageBytes(uint32_t length, uint8_t) override { countedBytes += length; }
  bool hasBufferTime() override { return bufferTime; }
  void addToPlaybackBuffer(TCMessage* message) override { take("buffer", message); }
  void playAudioMessage(TCMessage* message) override { take("audio", message); }
  void queueIncoming(TCMessage* message, bool video) override { take(video ? "video" : "data", message); }
  void reset() override { ++resets; }
  std::string peerTarget() override { return target; }
  void onUserControlEvent(int32_t eventType, uint32_t value, bool hasValue) override {
    events.push_back(std::to_string(eventType) + (hasValue ? " " + std::to_string(value) : ""));
  }

  void take(const char* route, TCMessage* message) {
    routes.push_back(std::string(route) + " " + std::to_string(message->type()));
    received.push_back(message);
  }

  uint32_t id;
  std::string target;  // the peer ID it plays from
  NetMessageChannel channels[4];
  bool bufferTime = false;
  uint64_t countedBytes = 0;
  int resets = 0;
  std::vector<std::string> routes;
  std::vector<std::string> events;
  std::vector<TCMessage*> received;
};

inline FakeConnection::~FakeConnection() {
  if (handoff != kConnectHandoffTaken) delete handoff;
}

inline TransportStream* FakeConnection::findStream(uint32_t streamId) {
  for (auto& stream : streams)
    if (stream->id == streamId) return stream.get();
  return nullptr;
}

}  // namespace net::transporttest
