// End to end on the loopback interface: a server of the tests' own
// (rtmp_seek_server.py) whose connect result grants capability 0x40 sends
// six seconds of video at once; the stream buffers and presents it through
// the connection's service pass, keeping the presented frames, and a seek
// back within 3 s is served from that history: the server only hears the
// informative "seekRaw", never a "seek".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/WaitFor.h"
#include "net/media/connection/ConnectionList.h"
#include "net/media/stream/tests/StreamVideoRig.h"
#include "platform/curl/tests/LoopbackServer.h"

namespace net {
namespace {

using namespace connectiontest;
using namespace videotest;

struct StatusClient : StreamClient {
  std::vector<std::string> codes;
  StatusHandled deliverStatus(const StatusEvent& event) override {
    codes.emplace_back(event.code);
    return {};
  }
  void clearNativeBinding() override {}
  bool heard(const std::string& code) const {
    for (const std::string& c : codes)
      if (c == code) return true;
    return false;
  }
};

std::vector<std::string> logLines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(StreamSeekEndToEndTest, ASeekBackWithinTheHistoryIsServedWithoutTheServer) {
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("plumo_rtmp_seek_" + std::to_string(getpid()) + ".log");
  std::filesystem::remove(log);
  auto server = std::make_unique<platform::curl::test::LoopbackServer>(
      std::string(NET_STREAM_TEST_DIR) + "/rtmp_seek_server.py", "frames=60,", log.string());
  ASSERT_GT(server->port(), 0);

  ClosingTransportList closing;
  ScriptObject object;
  ConnectionList list(closing);
  ConnectContext context;
  context.movieUrl.resolve("file:///movies/clip.swf", nullptr, false);
  context.playerVersion = "IOS 10,1,50,459";
  context.urlAccepted = [](const std::string&) { return true; };
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server->port()) + "/vod";
  ASSERT_TRUE(list.connect(object, ConnectRequest{true, false, url}, context));
  const auto serviceUntil = [&](const std::function<bool()>& done) {
    return base::test::waitUntil([&] {
      list.serviceConnections();
      return done();
    });
  };
  ASSERT_TRUE(serviceUntil([&] { return !object.events.empty(); }));
  ASSERT_EQ(object.events[0], "onStatus NetConnection.Connect.Success status");
  NetConnection* connection = list.front();
  EXPECT_EQ(connection->serverCapabilities(), NetStream::kCapabilityInBufferSeek);

  object.respondersWithHandlers["stream"] = true;
  connection->call(
      "createStream", [](int32_t id) { return new NamedResponder("stream", id); }, nullptr);
  ASSERT_TRUE(serviceUntil([&] { return object.events.size() >= 2; }));
  ASSERT_EQ(object.events[1], "stream.onResult 1");

  media::VideoDecompressorFactory factory{media::test::recordingMakers()};
  StreamEnvironment environment;
  environment.videoDecoders = &factory;
  std::unique_ptr<NetStream> stream(NetStream::create(connection, environment));
  StatusClient client;
  RecordingView view;
  stream->setClient(&client);
  stream->addVideoConsumer(&view, 0, false);
  stream->setStreamId(1);
  stream->buffering().setInBufferSeek(true);
  stream->setDirection(NetStream::kPlaying);
  stream->setPlayRequested(true);
  stream->buffering().setScriptBufferTime(1000);
  // What the play handling does: no request time holds media back.
  stream->playbackBuffer().setKeepTimeHeld(false);
  TCBuffer play;
  writeAmfString(play, "play");
  writeAmfNumber(play, 0);
  writeAmfNull(play);
  writeAmfString(play, "clip");
  sendConnectionMessage(*stream->channelForKind(kMediaData), kMessageCommandAmf0, play.data(),
                        play.position(), 0);

  // Played past 3.5 s of its 6: the history holds the frames from 0 on.
  ASSERT_TRUE(serviceUntil([&] { return stream->time().seconds() >= 3.5; }));
  ASSERT_TRUE(stream->canSeekInBuffer());
  ASSERT_NE(stream->buffering().backBufferStart(), nullptr);
  EXPECT_EQ(stream->buffering().backBufferStart()->timestamp(), 0u);
  const size_t decodedBefore = view.events.size();

  const Values arguments({text("seek"), number(0), null(), number(2000)});
  ASSERT_TRUE(stream->buffering().seekInBuffer(2000, &arguments, false, false));
  ASSERT_TRUE(serviceUntil([&] { return client.heard("NetStream.Seek.Notify"); }));
  // The frames from the key frame at 2000 were decoded again, locally.
  bool decodedAgain = false;
  for (size_t i = decodedBefore; i < view.events.size(); ++i)
    decodedAgain = decodedAgain || view.events[i] == "decode 12@2000";
  EXPECT_TRUE(decodedAgain);
  EXPECT_LT(stream->time().seconds(), 3.0);

  // The server heard seekRaw and nothing that would seek.
  ASSERT_TRUE(base::test::waitUntil([&] {
    for (const std::string& line : logLines(log))
      if (line == "seekRaw stream=1") return true;
    return false;
  }));
  for (const std::string& line : logLines(log)) EXPECT_NE(line.substr(0, line.find(' ')), "seek") << line;

  stream.reset();
  list.closeAllConnections();
  server.reset();
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace net
