// The writer's output read by an independent decoder: the client's chunks
// and a made-up server's handshake are wrapped into a TCP capture on port
// 1935 by text2pcap and decoded by tshark, which must find every message
// and no malformed chunk.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "net/media/rtmp/TCChunkWriter.h"
#include "net/media/rtmp/tests/ChunkWire.h"

namespace net {
namespace {

using namespace chunktest;

struct Queue {
  std::vector<std::pair<uint32_t, Bytes>> messages;  // timestamp, payload
  uint8_t type;
  size_t next = 0;

  static TCMessage* pull(void* context, uint32_t, uint32_t* streamId, uint32_t* timestamp) {
    auto* self = static_cast<Queue*>(context);
    if (self->next == self->messages.size()) return nullptr;
    auto& [time, payload] = self->messages[self->next++];
    auto* message = new TCMessage(int32_t(payload.size()));
    message->setType(self->type);
    message->appendPayload(payload.data(), int32_t(payload.size()));
    *streamId = 1;
    *timestamp = time;
    return message;
  }
};

std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

// Packets of at most `size` bytes in text2pcap's hex form, "O" from the
// client.
void putPackets(std::ofstream& out, const Bytes& bytes, char direction, size_t size = 60000) {
  for (size_t start = 0; start < bytes.size(); start += size) {
    size_t end = std::min(bytes.size(), start + size);
    for (size_t line = start; line < end; line += 16) {
      char offset[16];
      std::snprintf(offset, sizeof offset, "%06zx", line - start);
      // The direction opens a packet's first line only.
      if (line == start) out << direction << ' ';
      out << offset;
      for (size_t i = line; i < std::min(end, line + 16); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
        out << hex;
      }
      out << '\n';
    }
  }
}

TEST(ChunkCaptureTest, TsharkDecodesEveryChunkWithoutFault) {
  uint32_t clock = 1234;
  ByteSink sink;
  TCChunkWriter writer(
      &ByteSink::write, &sink, [](void* c) { return *static_cast<uint32_t*>(c); }, &clock);
  Queue audio{{{0, payloadOf(2000, 1)}, {23, payloadOf(2000, 2)}, {46, payloadOf(2000, 3)}}, kMessageAudio};
  Queue video{
      {{0x01000000, payloadOf(700, 4)}, {0x01000040, payloadOf(700, 5)}, {0x01000080, payloadOf(90, 6)}},
      kMessageVideo};
  for (Queue* queue : {&audio, &video}) {
    auto* stream = new TCChunkStream;
    stream->pull = &Queue::pull;
    stream->pullContext = queue;
    writer.addStream(stream, 1000, 0);
  }
  writer.sendWindowAckSize(2500000);
  Bytes server = serverHandshake();
  int32_t progress = 0;
  writer.writeChunks(&progress);
  Bytes c0c1 = sink.bytes;
  sink.bytes.clear();
  writer.handleEvent(kChunkEventS1, server.data() + 1, 0);
  int returned = 0;
  for (int i = 0; i < 1000 && returned < 6; ++i) {
    std::unique_ptr<TCMessage> message(writer.writeChunks(&progress));
    returned += message != nullptr;
  }
  ASSERT_EQ(returned, 6);

  // Per process, so that trees testing at once keep apart.
  std::string base = ::testing::TempDir() + "rtmp_capture_" + std::to_string(getpid());
  {
    std::ofstream text(base + ".txt");
    putPackets(text, c0c1, 'O');
    putPackets(text, server, 'I');
    putPackets(text, sink.bytes, 'O');
  }
  std::string made = run("text2pcap -q -D -T 1935,50000 " + base + ".txt " + base + ".pcap 2>&1; echo rc=$?");
  ASSERT_NE(made.find("rc=0"), std::string::npos) << made;
  std::string malformed = run("tshark -r " + base + ".pcap -Y _ws.malformed 2>/dev/null");
  EXPECT_EQ(malformed, "") << "packets tshark finds malformed";
  // The summary line names each message; headers of fmt 2 and 3 carry no
  // type, so the names come from tshark's own tracking of the streams.
  std::string summary = run("tshark -r " + base + ".pcap -T fields -e _ws.col.Info 2>/dev/null");
  auto count = [&summary](const std::string& name) {
    int n = 0;
    for (size_t at = summary.find(name); at != std::string::npos; at = summary.find(name, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Handshake C0+C1"), 1) << summary;
  EXPECT_EQ(count("Handshake C2"), 1) << summary;
  EXPECT_EQ(count("Audio Data"), 3) << summary;
  EXPECT_EQ(count("Video Data"), 3) << summary;
  EXPECT_EQ(count("Set Chunk Size 1024"), 1) << summary;
  EXPECT_EQ(count("Window Acknowledgement Size 2500000"), 1) << summary;
  EXPECT_EQ(count("Unknown"), 0) << summary;
  std::remove((base + ".txt").c_str());
  std::remove((base + ".pcap").c_str());
}

}  // namespace
}  // namespace net
