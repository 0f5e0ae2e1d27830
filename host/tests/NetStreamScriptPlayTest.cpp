// The script NetStream on the assembled player, over the real classic
// NetStream natives (2101), a script NetConnection connected to null and
// the player's connections: the core stream made for the script object
// reports to it, the refusals of the natives come before the peer, the
// statuses of an ffmpeg-made FLV appended after play(null) arrive as
// "netStatus" events and the stream's data messages reach the client, and
// the connection's close leaves the stream's connection lookups refused; end to
// end, a script stream plays an ffmpeg-made FLV from nginx's RTMP module on
// the loopback; a stream object nobody holds takes its core stream along.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "binding/net/NetConnectionClasses.h"
#include "binding/net/NetStreamClasses.h"
#include "host/tests/ScriptHarness.h"
#include "binding/net/ClassicPeerCalls.h"
#include "classic/values/ScriptObject.h"
#include "player/core/PlayerRequests.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplaySeams.h"
#include "net/media/connection/CommandValues.h"
#include "library/player/playerAbc.h"
#include "media/sound/tests/SoundScratch.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "vm/builtins/ArrayObject.h"
#include "gc/collector/GC.h"
#include "player/core/CorePlayer.h"
#include "player/testsupport/FixtureMovies.h"
#include "vm/core/strings/String.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace net_stream_script_play {
namespace {

namespace fx = velmora::abc::sharedobjectplayfixtures;
using velmora::Atom;

std::vector<uint8_t> documentMovie() {
  return fixtureBlockMovie(fx::kStub, "fx.sharedobject.Document", 100, 50, 4);
}

// A connection connected to null, and a stream made on it by the compiled
// constructor, which runs the native one.
struct MadeStream {
  Atom connection;
  Atom stream;
  velmora::NetConnectionObject* nc;
  velmora::NetStreamObject* ns;
};

MadeStream makeStream(ScriptAccess& s) {
  MadeStream made{};
  made.connection = s.construct("plumo.net.NetConnection");
  s.call(made.connection, "connect", {velmora::kNullObjectAtom});
  made.nc = static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(made.connection));
  made.stream = s.construct("plumo.net.NetStream", {made.connection});
  made.ns = static_cast<velmora::NetStreamObject*>(velmora::atomPtr(made.stream));
  return made;
}

TEST(NetStreamScriptPlay, TheNativesRefuseBeforeThePeerAndTheCoreStreamReportsToTheObject) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom unconnected = s.construct("plumo.net.NetConnection");
    EXPECT_EQ(s.thrown([&] { s.construct("plumo.net.NetStream", {velmora::kNullObjectAtom}); }).id, 2007);
    EXPECT_EQ(s.thrown([&] { s.construct("plumo.net.NetStream", {unconnected}); }).id, 2126);

    MadeStream made = makeStream(s);
    const ScriptAccess::Thrown direct = s.thrown([&] {
      s.construct("plumo.net.NetStream", {made.connection, s.string("directConnections")});
    });
    EXPECT_EQ(direct.id, 2129);
    EXPECT_NE(direct.message.find("directConnections"), std::string::npos) << direct.message;

    // The core stream is a NetStreamPlus of this object, on the script
    // connection's core connection.
    ASSERT_NE(made.ns->bridgedObject(), nullptr);
    net::NetStream* native = made.ns->nativeStream();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->scriptPeer(), static_cast<net::StreamScriptPeer*>(made.ns));
    EXPECT_EQ(native->connection(), made.nc->coreConnection());
    EXPECT_EQ(made.ns->connectionObject(), made.nc);

    struct Refusal {
      const char* what;
      std::function<void()> call;
      int32_t id;
    } refusals[] = {
        {"play()", [&] { s.call(made.stream, "play"); }, 2001},
        {"resetBegin before play(null)",
         [&] { s.call(made.stream, "appendBytesAction", {s.string("resetBegin")}); }, 2004},
        {"appendBytes before play(null)",
         [&] { s.call(made.stream, "appendBytes", {s.construct("plumo.utils.ByteArray")}); }, 2004},
        {"client = null", [&] { s.set(made.stream, "client", velmora::kNullObjectAtom); }, 2004},
        {"play2(null)", [&] { s.call(made.stream, "play2", {velmora::kNullObjectAtom}); }, 2001},
        {"asfunction: on a serverless connection",
         [&] { s.call(made.stream, "play", {s.string("ASFUNCTION:x")}); }, 2157},
        {"preloadEmbeddedData(null)",
         [&] { s.call(made.stream, "preloadEmbeddedData", {velmora::kNullObjectAtom}); }, 2001},
        {"audioSampleAccess without a peer-to-peer link", [&] { s.get(made.stream, "audioSampleAccess"); },
         2154},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(s.thrown(r.call).id, r.id) << r.what;
    EXPECT_NE(s.thrown([&] { s.call(made.stream, "play"); }).message.find("got 0, 1 expected"),
              std::string::npos);

    EXPECT_EQ(s.text(s.get(made.stream, "objectEncoding")), "3") << "the connection's";
    EXPECT_EQ(s.text(s.get(made.stream, "multicastWindowDuration")), "0") << "no peer-to-peer interface";
    EXPECT_EQ(s.text(s.get(made.stream, "multicastAvailabilitySendToAll")), "false");
    EXPECT_EQ(s.text(s.get(made.stream, "client")), s.text(made.stream)) << "the stream itself";
    EXPECT_EQ(s.text(s.get(made.stream, "audioReliable")), "true");
    s.set(made.stream, "audioReliable", velmora::kFalseAtom);
    EXPECT_EQ(s.text(s.get(made.stream, "audioReliable")), "false");
    EXPECT_EQ(native->fields().audioReliable, 0u);
    s.set(made.stream, "checkPolicyFile", velmora::kTrueAtom);
    EXPECT_TRUE(native->fields().scriptFlag);
    EXPECT_EQ(s.text(s.get(s.get(made.stream, "peerStreams"), "length")), "0");
    const Atom info = s.get(made.stream, "info");
    EXPECT_TRUE(s.toplevel()->isInstanceOfClassId(info, velmora::abc::player::cls::NetStreamInfo));
    EXPECT_EQ(s.get(made.stream, "multicastInfo"), velmora::kNullObjectAtom);

    // play2 with no stream name and no "stop" does nothing.
    const Atom options = s.construct("plumo.net.NetStreamPlayOptions");
    s.set(options, "transition", s.string("swap"));
    s.call(made.stream, "play2", {options});
    EXPECT_EQ(native->direction(), net::NetStream::kIdle);

    // The connection closes: the stream is gone from under the object, and
    // the connection lookups refuse.
    made.nc->invoke(1, nullptr, 0);  // the compiled close's command
    EXPECT_EQ(s.thrown([&] { s.get(made.stream, "multicastFetchPeriod"); }).id, 2126);
    EXPECT_EQ(s.thrown([&] { s.get(made.stream, "farID"); }).id, 2126);
    EXPECT_EQ(s.text(s.get(made.stream, "objectEncoding")), "3") << "the class default";
  }));
}

// An AMF0 data message: the handler's name, then the values.
std::vector<uint8_t> dataMessage(const char* name, const std::function<void(net::TCBuffer&)>& values) {
  net::TCBuffer out;
  net::writeAmfString(out, name);
  values(out);
  return std::vector<uint8_t>(out.data(), out.data() + out.position());
}

TEST(NetStreamScriptPlay, TheStreamsStatusesDataMessagesAndPicturesReachTheScriptSide) {
  media::test::Scratch scratch;
  scratch.run(
      "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=1\" -c:a adpcm_swf "
      "-ar 44100 -ac 1 sound.flv");
  const std::vector<uint8_t> file = scratch.read("sound.flv");
  ASSERT_GT(file.size(), 100u);

  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    MadeStream made = makeStream(s);
    s.set(s.document(), "kept", made.stream);
    const Atom events = s.construct("Array");
    s.set(s.document(), "events", events);
    const Atom record = s.get(s.document(), "record");
    s.call(made.stream, "addEventListener", {s.string("netStatus"), record});
    const Atom client = s.construct("Object");
    s.set(client, "onMetaData", record);
    s.set(made.stream, "client", client);

    // The bytes of ffmpeg's file fed after play(null): the stream's own
    // buffer statuses come back as events.
    s.call(made.stream, "play", {velmora::kNullObjectAtom});
    ASSERT_TRUE(made.ns->nativeStream()->fields().inputActive) << "byte feeding";
    s.call(made.stream, "appendBytesAction", {s.string("resetBegin")});
    const Atom bytes = s.construct("plumo.utils.ByteArray");
    for (uint8_t byte : file) s.call(bytes, "writeByte", {s.number(byte)});
    s.call(made.stream, "appendBytes", {bytes});
    EXPECT_EQ(s.thrown([&] { s.call(made.stream, "appendBytesAction", {s.string("resetEnd")}); }).id, 2004);
  }));
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(run.step(1));
    run.advanceTime(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom stream = s.get(s.document(), "kept");
    auto* ns = static_cast<velmora::NetStreamObject*>(velmora::atomPtr(stream));
    net::NetStream* native = ns->nativeStream();
    ASSERT_NE(native, nullptr);
    // A data message of the stream reaches the client's method; one the
    // client lacks is dropped; the sample-access message opens the
    // pictures to the Video objects' seams.
    const std::vector<uint8_t> metadata = dataMessage("onMetaData", [](net::TCBuffer& out) {
      net::writeAmfObjectBegin(out);
      net::writeAmfPropertyName(out, "duration");
      net::writeAmfNumber(out, 1.5);
      net::writeAmfObjectEnd(out);
    });
    native->dispatchClassicDataMessage(metadata.data(), int32_t(metadata.size()),
                                       net::NetStream::kReservedHandlerNames);
    const std::vector<uint8_t> other = dataMessage("onCuePoint", [](net::TCBuffer&) {});
    native->dispatchClassicDataMessage(other.data(), int32_t(other.size()),
                                       net::NetStream::kReservedHandlerNames);
    velmora::DisplayScriptSeams& seams = velmora::PlayerAvmCore::of(s.toplevel()->core())->displaySeams();
    EXPECT_EQ(seams.videoConsumersOf(ns), static_cast<net::VideoConsumerThreadList*>(native));
    EXPECT_EQ(
        seams.videoConsumersOf(static_cast<velmora::ScriptObject*>(velmora::atomPtr(s.construct("Object")))),
        nullptr)
        << "not a stream";
    EXPECT_FALSE(seams.videoSampleAccess(ns));
    const std::vector<uint8_t> access = dataMessage("|RtmpSampleAccess", [](net::TCBuffer& out) {
      net::writeAmfBoolean(out, true);
      net::writeAmfBoolean(out, true);
    });
    native->dispatchClassicDataMessage(access.data(), int32_t(access.size()),
                                       net::NetStream::kReservedHandlerNames);
    EXPECT_TRUE(seams.videoSampleAccess(ns));
    // A status the core raises is a netStatus event of the stream.
    native->deliverStatus({.code = "NetStream.Play.Start", .level = "status", .description = "Started"});

    const Atom events = s.get(s.document(), "events");
    std::string all;
    const int length = std::stoi(s.text(s.get(events, "length")));
    for (int i = 0; i < length; ++i) {
      const Atom event = s.get(events, std::to_string(i).c_str());
      const Atom info = s.get(event, "info");
      if (info != velmora::kUndefinedAtom) all += s.text(s.get(info, "code")) + "\n";
      else all += "onMetaData duration=" + s.text(s.get(event, "duration")) + "\n";
    }
    EXPECT_NE(all.find("NetStream.Buffer.Full\n"), std::string::npos) << all;
    EXPECT_NE(all.find("onMetaData duration=1.5\nNetStream.Play.Start\n"), std::string::npos) << all;
  }));
}

// What the document recorded, one a line: the code of each netStatus
// event, "onMetaData" with the first digit of the duration, and any other
// value by its text.
std::string recorded(ScriptAccess& s) {
  const Atom events = s.get(s.document(), "events");
  std::string all;
  const int length = std::stoi(s.text(s.get(events, "length")));
  for (int i = 0; i < length; ++i) {
    const Atom event = s.get(events, std::to_string(i).c_str());
    if (!velmora::atomIsObject(event)) {
      all += s.text(event) + "\n";
      continue;
    }
    const Atom info = s.get(event, "info");
    if (info != velmora::kUndefinedAtom) all += s.text(s.get(info, "code")) + "\n";
    else all += "onMetaData " + s.text(s.get(event, "duration")).substr(0, 1) + "\n";
  }
  return all;
}

// Plays frames until done answers true, at most a thousand.
bool playUntil(ScriptHarness& run, const std::function<bool(ScriptAccess&)>& done) {
  bool reached = false;
  for (int i = 0; i < 1000 && !reached; ++i) {
    run.step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.script([&](ScriptAccess& s) { reached = done(s); });
  }
  return reached;
}

std::function<bool(ScriptAccess&)> heard(const char* line) {
  return [line](ScriptAccess& s) { return recorded(s).find(line) != std::string::npos; };
}

// The document's script connection connects to the URL (its statuses
// recorded), and createStream (the compiled call's command 2) is answered
// to a script Responder whose result function records the stream id: the
// id, or 0 when either did not come. With an encoding, the connection is
// set to it before the connect (else it keeps the class default, 3).
int32_t connectAndCreateStream(ScriptHarness& run, const std::string& url, int encoding = -1) {
  run.script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom nc = s.construct("plumo.net.NetConnection");
    if (encoding >= 0) s.set(nc, "objectEncoding", s.number(encoding));
    s.set(s.document(), "kept", nc);
    s.call(nc, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
    s.call(nc, "connect", {s.string(url.c_str())});
  });
  if (!playUntil(run, heard("NetConnection.Connect.Success\n"))) return 0;
  run.script([&](ScriptAccess& s) {
    const Atom nc = s.get(s.document(), "kept");
    const Atom call = s.construct("Array");
    s.set(call, "0", s.string("createStream"));
    s.set(call, "1", s.construct("plumo.net.Responder", {s.get(s.document(), "record")}));
    static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(nc))
        ->invokeWithArgsArray(2, static_cast<velmora::ArrayObject*>(velmora::atomPtr(call)));
  });
  int32_t streamId = 0;
  playUntil(run, [&](ScriptAccess& s) {
    const Atom events = s.get(s.document(), "events");
    const int length = std::stoi(s.text(s.get(events, "length")));
    for (int i = 0; i < length; ++i) {
      const Atom event = s.get(events, std::to_string(i).c_str());
      if (velmora::atomIsObject(event)) continue;
      streamId = std::stoi(s.text(event));
      return true;
    }
    return false;
  });
  return streamId;
}

// A script stream on the document's connection (replacing it as "kept"),
// its statuses and the client's onMetaData recorded.
Atom makeRecordedStream(ScriptAccess& s) {
  const Atom nc = s.get(s.document(), "kept");
  // The compiled constructor asks for the stream's own id ("createStream"
  // with a Responder of onResult and onStatus).
  const Atom stream = s.construct("plumo.net.NetStream", {nc});
  s.set(s.document(), "kept", stream);
  const Atom record = s.get(s.document(), "record");
  s.call(stream, "addEventListener", {s.string("netStatus"), record});
  const Atom client = s.construct("Object");
  s.set(client, "onMetaData", record);
  s.set(stream, "client", client);
  return stream;
}

// End to end against nginx's RTMP module on the loopback, at object
// encodings 0 and 3: the script connection connects naming its encoding
// (which nginx repeats in its answer), createStream's answer reaches a
// script Responder (the document's record), and the script stream plays an
// FLV that ffmpeg made (two seconds of a 440 Hz tone): the statuses arrive
// as netStatus events and the file's onMetaData reaches the client. At
// encoding 3 the call and the play go AMF3-typed. The compiled members that
// would make these calls are not written, so the test makes them through
// the natives they use.
TEST(NetStreamScriptPlay, AScriptStreamPlaysAnFfmpegFileFromNginx) {
  PLUMO_NEEDS_NGINX_RTMP();
  media::test::Scratch scratch;
  scratch.run(
      "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=2\" -c:a adpcm_swf "
      "-ar 44100 -ac 1 -f flv clip.flv");
  ASSERT_GT(scratch.read("clip.flv").size(), 1000u);
  net::rtmptest::NginxRtmpServer server("vod", 4096, scratch.path(""));
  ASSERT_GT(server.port(), 0) << server.errorLog();
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/vod";
  for (const int encoding : {0, 3}) {
    SCOPED_TRACE(encoding);
    ScriptHarness run(&fx::kDescriptor, documentMovie(), Content::kRemote, nullptr,
                      "http://127.0.0.1/movie.swf");
    ASSERT_TRUE(run.step(1));
    const int32_t streamId = connectAndCreateStream(run, url, encoding);
    ASSERT_GT(streamId, 0) << server.errorLog();
    run.script([&](ScriptAccess& s) {
      auto* nc = static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(s.get(s.document(), "kept")));
      ASSERT_NE(nc->coreConnection(), nullptr);
      EXPECT_EQ(nc->coreConnection()->objectEncoding(), encoding);
      EXPECT_EQ(nc->coreConnection()->outgoingAmfVersion(), encoding);
    });
    EXPECT_NE(server.errorLog().find("object_encoding=" + std::to_string(encoding)), std::string::npos)
        << server.errorLog();

    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      const Atom stream = makeRecordedStream(s);
      auto* ns = static_cast<velmora::NetStreamObject*>(velmora::atomPtr(stream));
      ASSERT_NE(ns->nativeStream(), nullptr);
      // Start and length in seconds; the server hears milliseconds.
      s.call(stream, "play", {s.string("clip.flv"), s.number(0.5), s.number(1)});
    }));
    ASSERT_TRUE(playUntil(run, heard("NetStream.Play.Start\n"))) << server.errorLog();
    EXPECT_TRUE(playUntil(run, heard("onMetaData 2\n")));
    // The log holds every run's lines: this run's play is one more.
    const std::string log = server.errorLog();
    const std::string play = "play: name='clip.flv' args='' start=500 duration=1000";
    size_t plays = 0;
    for (size_t at = log.find(play); at != std::string::npos; at = log.find(play, at + 1)) ++plays;
    EXPECT_EQ(plays, encoding == 0 ? 1u : 2u) << log;
    run.script([&](ScriptAccess& s) {
      // The connection's status, the stream id, then the stream's statuses
      // from the server and the file's metadata.
      const std::string all = recorded(s);
      const std::string head = "NetConnection.Connect.Success\n" + std::to_string(streamId) + "\n";
      EXPECT_EQ(all.rfind(head, 0), 0u) << all;
      const size_t start = all.find("NetStream.Play.Start\n");
      EXPECT_NE(start, std::string::npos) << all;
      EXPECT_GT(all.find("onMetaData 2\n"), start) << all;
    });
  }
}

// A figure of sox's stat output (NaN when it is missing).
double soxFigure(const std::string& stat, const std::string& name) {
  const size_t at = stat.find(name);
  return at == std::string::npos ? std::nan("") : std::atof(stat.c_str() + at + name.size());
}

// The audio of a stream nginx sends sounds in the player's WAV output, in
// real time: with a buffer time through the stream's sound channel in the
// mix, without one through the stream's sound output. sox finds ffmpeg's
// 440 Hz tone in the first second after the silence before it.
TEST(NetStreamScriptPlay, AScriptStreamsAudioFromNginxSoundsInTheWavOutput) {
  PLUMO_NEEDS_NGINX_RTMP();
  media::test::Scratch scratch;
  scratch.run(
      "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=2\" -c:a adpcm_swf "
      "-ar 44100 -ac 1 -f flv clip.flv");
  net::rtmptest::NginxRtmpServer server("vod", 4096, scratch.path(""));
  ASSERT_GT(server.port(), 0) << server.errorLog();
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/vod";
  for (const double bufferTime : {0.0, 0.1}) {
    SCOPED_TRACE(bufferTime);
    const std::string wav = scratch.path("played" + std::to_string(int(bufferTime * 1000)) + ".wav");
    {
      ScriptHarness run(&fx::kDescriptor, documentMovie(),
                        HarnessPlay{Content::kRemote, "http://127.0.0.1/movie.swf", true, wav, {}});
      ASSERT_TRUE(run.step(1));
      ASSERT_GT(connectAndCreateStream(run, url), 0) << server.errorLog();
      ASSERT_TRUE(run.script([&](ScriptAccess& s) {
        const Atom stream = makeRecordedStream(s);
        s.set(stream, "bufferTime", s.number(bufferTime));
        s.call(stream, "play", {s.string("clip.flv")});
      }));
      ASSERT_TRUE(playUntil(run, heard("NetStream.Play.Start\n"))) << server.errorLog();
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2600)) run.step(1);
    }
    const std::string stat =
        scratch.run("sox " + wav + " -n remix 1 silence 1 0.01 1% trim 0 1 stat 2>&1 | cat");
    EXPECT_NEAR(soxFigure(stat, "Rough   frequency:"), 440, 10) << stat;
    EXPECT_NEAR(soxFigure(stat, "RMS     amplitude:"), 0.125 / std::sqrt(2.0), 0.01) << stat;
  }
}

// A server's calls of the stream's client are answered: a method that
// ran with "_result" and its return value, a missing one with "_error"
// and the "NetConnection.Call.Failed" object. The stream tests' python3
// RTMP server makes the calls after the play and logs the answers.
TEST(NetStreamScriptPlay, AServerCallOfTheClientIsAnsweredWithTheMethodsReturnValue) {
  media::test::Scratch scratch;
  const std::string log = scratch.path("commands.log");
  platform::curl::test::LoopbackServer server(PLUMO_RTMP_SERVER, "frames=2,calls=echo+missing", log);
  ASSERT_GT(server.port(), 0);
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/vod";
  ScriptHarness run(&fx::kDescriptor, documentMovie(), Content::kRemote, nullptr,
                    "http://127.0.0.1/movie.swf");
  ASSERT_TRUE(run.step(1));
  ASSERT_EQ(connectAndCreateStream(run, url), 1);
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom stream = makeRecordedStream(s);
    s.set(s.get(stream, "client"), "echo", s.get(s.document(), "echo"));
    s.call(stream, "play", {s.string("clip")});
  }));
  const auto answers = [&] {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("_", 0) == 0) lines.push_back(line);
    return lines;
  };
  EXPECT_TRUE(playUntil(run, [&](ScriptAccess&) { return answers().size() >= 2; }));
  EXPECT_EQ(answers(),
            (std::vector<std::string>{"_result stream=1 7 null 21",
                                      "_error stream=1 8 {code=NetConnection.Call.Failed,level=error}"}));
}

// The stream object nobody holds is collected: its core stream leaves the
// connection with it, while the connection lives on.
TEST(NetStreamScriptPlay, ACollectedStreamObjectTakesItsCoreStreamWithIt) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  net::NetConnection* core = nullptr;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    MadeStream made = makeStream(s);
    s.set(s.document(), "kept", made.connection);
    core = made.nc->coreConnection();
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(core->hasStreams());
  }));
  for (int i = 0; i < 3; ++i) {
    run.player.usePlayer([](CorePlayer& player) { player.collector()->collect(false); });
    ASSERT_TRUE(run.step(1));
  }
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    auto* nc = static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(s.get(s.document(), "kept")));
    ASSERT_EQ(nc->coreConnection(), core) << "the connection lives on";
    EXPECT_FALSE(core->hasStreams()) << "the stream went with its object";
  }));
}

// A movie of another host makes remote calls on a script connection to a
// loopback gateway that serves no policy file: the request is refused, a
// call with a script Responder hears one securityError #2048 naming the
// requester and the target, a call without one the connection's
// NetConnection.Call.Prohibited status.
TEST(NetStreamScriptPlay, ARemoteCallRefusedAcrossDomainsIsASecurityErrorOrTheProhibitedStatus) {
  media::test::Scratch scratch;
  platform::curl::test::LoopbackServer gateway(PLUMO_REMOTING_GATEWAY, "serve", scratch.path("posts.txt"));
  ASSERT_GT(gateway.port(), 0);
  const std::string target = gateway.url("/echo");
  ScriptHarness run(&fx::kDescriptor, documentMovie(), Content::kRemote, nullptr,
                    "http://other.plumo.invalid/movie.swf");
  ASSERT_TRUE(run.step(1));
  struct Row {
    bool withResponder;
    const char* expected;
  } rows[] = {{true, "securityError 2048"}, {false, "NetConnection.Call.Prohibited"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      s.set(s.document(), "events", s.construct("Array"));
      const Atom nc = s.construct("plumo.net.NetConnection");
      s.set(s.document(), "kept", nc);
      const Atom record = s.get(s.document(), "record");
      s.call(nc, "addEventListener", {s.string("netStatus"), record});
      s.call(nc, "addEventListener", {s.string("securityError"), record});
      s.call(nc, "connect", {s.string(target.c_str())});
      const Atom call = s.construct("Array");
      s.set(call, "0", s.string("ask"));
      s.set(call, "1",
            row.withResponder ? s.construct("plumo.net.Responder", {record}) : velmora::kNullObjectAtom);
      static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(nc))
          ->invokeWithArgsArray(2, static_cast<velmora::ArrayObject*>(velmora::atomPtr(call)));
    }));
    std::vector<std::string> heard;
    for (int i = 0; i < 600 && heard.empty(); ++i) {
      run.step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      run.script([&](ScriptAccess& s) {
        const Atom events = s.get(s.document(), "events");
        const int length = std::stoi(s.text(s.get(events, "length")));
        for (int j = 0; j < length; ++j) {
          const Atom event = s.get(events, std::to_string(j).c_str());
          if (s.text(s.get(event, "type")) == "netStatus") {
            heard.push_back(s.text(s.get(s.get(event, "info"), "code")));
            continue;
          }
          const std::string text = s.text(s.get(event, "text"));
          const bool names = text.find("other.plumo.invalid") != std::string::npos &&
                             text.find(std::to_string(gateway.port())) != std::string::npos;
          heard.push_back(s.text(s.get(event, "type")) + " " + s.text(s.get(event, "errorID")) +
                          (names ? "" : " (" + text + ")"));
        }
      });
    }
    for (int i = 0; i < 5; ++i) run.step(1);
    EXPECT_EQ(heard, std::vector<std::string>{row.expected});
  }
}

}  // namespace
}  // namespace net_stream_script_play
}  // namespace player::test
