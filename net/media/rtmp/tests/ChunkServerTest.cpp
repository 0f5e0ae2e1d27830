// The chunk reader and writer against an independent server: nginx's RTMP
// module on the loopback interface. The handshake must complete, and the
// connect command that follows must draw the server's window, peer
// bandwidth and chunk size messages, which the reader acts on, and its
// "_result" answer, read at the new chunk size.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "net/media/rtmp/TCChunkReader.h"
#include "net/media/rtmp/TCChunkWriter.h"
#include "net/media/rtmp/tests/ChunkWire.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "platform/sockets/ZVSSLSocket.h"

namespace net {
namespace {

using namespace chunktest;

// The socket as the chunk layer's byte functions, and the reader's events
// passed on to the writer the way the connection's transport does.
struct Wire {
  ZVSSLSocket socket;
  TCChunkWriter* writer = nullptr;
  EventLog log;
  bool ended = false;

  static int32_t read(void* context, uint8_t* buffer, int32_t length, int32_t*) {
    auto* self = static_cast<Wire*>(context);
    const int32_t count = self->socket.receive(buffer, length);
    if (count < 0) self->ended = true;
    return count > 0 ? count : 0;
  }
  static int32_t write(void* context, const uint8_t* bytes, int32_t length) {
    const int32_t count = static_cast<Wire*>(context)->socket.send(bytes, length);
    return count > 0 ? count : 0;
  }
  static bool event(void* context, int32_t code, void* argument, uint32_t value) {
    auto* self = static_cast<Wire*>(context);
    EventLog::record(&self->log, code, argument, value);
    return self->writer->handleEvent(code, argument, value);
  }
};

// Yields its one message once.
struct OneMessage {
  std::unique_ptr<TCMessage> message;
  static TCMessage* pull(void* context, uint32_t, uint32_t* streamId, uint32_t* timestamp) {
    *streamId = 0;
    *timestamp = 0;
    return static_cast<OneMessage*>(context)->message.release();
  }
};

const RecordedEvent* findEvent(const EventLog& log, int32_t code) {
  for (const RecordedEvent& event : log.events)
    if (event.code == code) return &event;
  return nullptr;
}

// The server's absence skips a test on a machine without the install and
// fails it under CI, whose set-up installs the server.
TEST(ChunkServerTest, AMissingServerSkipsOnlyOutsideCI) {
  using rtmptest::ServerAbsence;
  struct Case {
    bool installed;
    const char* ci;
    ServerAbsence outcome;
  };
  const Case cases[] = {
      {true, nullptr, ServerAbsence::kRun},   {true, "true", ServerAbsence::kRun},
      {false, nullptr, ServerAbsence::kSkip}, {false, "", ServerAbsence::kSkip},
      {false, "false", ServerAbsence::kSkip}, {false, "true", ServerAbsence::kFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed ? "installed" : "missing") + ", CI=" + (c.ci ? c.ci : "(unset)"));
    EXPECT_EQ(rtmptest::serverAbsence(c.installed, c.ci), c.outcome);
  }
}

TEST(ChunkServerTest, HandshakeAndConnectAgainstNginx) {
  PLUMO_NEEDS_NGINX_RTMP();
  rtmptest::NginxRtmpServer server("live", 4096);
  ASSERT_GT(server.port(), 0) << server.errorLog();

  Wire wire;
  TCChunkWriter writer(&Wire::write, &wire);
  TCChunkReader reader(&Wire::read, &wire, &Wire::event, &wire);
  wire.writer = &writer;
  ASSERT_TRUE(wire.socket.open("127.0.0.1", server.port(), false));

  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live";
  const Bytes command = rtmptest::connectCommand("live", url);
  OneMessage connect{std::make_unique<TCMessage>(int32_t(command.size()))};
  connect.message->setType(kMessageCommandAmf0);
  connect.message->appendPayload(command.data(), int32_t(command.size()));
  auto* channel = new TCChunkStream;
  channel->pull = &OneMessage::pull;
  channel->pullContext = &connect;
  writer.addStream(channel, 10, 2);

  std::unique_ptr<TCMessage> answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!answer && !wire.ended && !reader.error() && std::chrono::steady_clock::now() < deadline) {
    int32_t progress = 0;
    std::unique_ptr<TCMessage> written(writer.writeChunks(&progress));
    int32_t more = 0;
    answer.reset(reader.readMessage(&more));
    reader.checkAcknowledgement(1);
    if (!progress && !answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(reader.error()) << server.errorLog();
  ASSERT_TRUE(answer) << "no answer to the connect command; server log:\n" << server.errorLog();

  EXPECT_EQ(reader.version(), 3);
  const RecordedEvent* window = findEvent(wire.log, kChunkEventWindowAckSize);
  ASSERT_NE(window, nullptr);
  EXPECT_GT(window->value, 0u);
  EXPECT_EQ(writer.peerAckWindow(), window->value);
  const RecordedEvent* bandwidth = findEvent(wire.log, kChunkEventSetPeerBandwidth);
  ASSERT_NE(bandwidth, nullptr);
  ASSERT_EQ(bandwidth->payload.size(), 5u);
  EXPECT_EQ(writer.outWindow(), readBigEndian32(bandwidth->payload.data()));
  EXPECT_EQ(reader.chunkSize(), 4096u);  // the server's set chunk size, acted on

  EXPECT_EQ(answer->type(), kMessageCommandAmf0);
  EXPECT_EQ(answer->streamId(), 0u);
  const std::string result = "\x02\x00\x07_result";
  ASSERT_GE(answer->length(), result.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer->payload()), result.size()), result);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(answer->payload()), answer->length())
                .find("NetConnection.Connect.Success"),
            std::string::npos);
}

}  // namespace
}  // namespace net
