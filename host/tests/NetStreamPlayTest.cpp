// A movie's classic NetStream played by the headless host, its natives
// (ASnative 2100 and 2101) called through the host's own classic side, so
// that the stream gets the assembled player's parts: an ffmpeg-made FLV of
// a tone next to the movie plays from its relative URL on a connection
// made to null (the file read by the stream's file reader, served by the
// player's connection pass) through the player's mix to its end; the same
// file served by a python3 HTTP server on the loopback interface downloads
// through the player's own URL streams and plays to its end (after the
// server's policy file when the stream asks for one), an address
// nobody answers is a stream not found, and a scripting URL answers false.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "net/media/stream/StreamMethods.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "player/core/CorePlayer.h"
#include "player/movie/tests/StreamTestFiles.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kConnectionNative = 2100;
constexpr int32_t kStreamNative = 2101;

std::vector<std::string>* g_events = nullptr;  // the running test's, for the handler

std::string variableText(classic::ClassicCalls& calls, ScriptObject* object, const char* name) {
  ScriptAtom value;
  std::string text;
  if (object && calls.getVariableNamed(object, name, value, 0, nullptr)) {
    char* made = calls.atomToNewText(value);
    text = made ? made : "";
    gc::freeIfNotNull(made);
  }
  ScriptAtom::setUndefined(value);
  return text;
}

// "code level" of the event.
void recordStatus(ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  classic::ClassicCalls& calls = *call->player;
  ScriptObject* event = call->argc > 0 ? calls.toObject(call->args[0]) : nullptr;
  g_events->push_back(variableText(calls, event, "code") + " " + variableText(calls, event, "level"));
}

class NetStreamPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events = &events;
    // Sound only: the stream's video is presented by the video pass, which
    // this player does not run yet, so only a sound file plays out.
    base::test::runToolLines(
        "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=22050:duration=1\" "
        "-c:a adpcm_swf -ar 22050 " +
        folder.file("clip.flv"));
    mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
    m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
    m.showFrame();
    m.showFrame();
    std::string error;
    ASSERT_TRUE(played.load(m.fws(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      contexts = std::make_unique<TestSecurityContexts>(player);
      objectRoot = std::make_unique<gc::GCRoot>(player.collector(), objects, sizeof objects);
    });
    ASSERT_NE(side, nullptr);
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer&) {
      for (int i = 0; i < objectCount; ++i) ScriptAtom::setUndefined(objects[i]);
      objectCount = 0;
      objectRoot.reset();
      contexts.reset();
    });
    g_events = nullptr;
  }

  // Inside usePlayer: an object held until the test ends.
  ScriptObject* object() {
    classic::ClassicPlayerServices& services = side->services();
    ScriptObject* made = classic::newScriptObject(services, 0);
    EXPECT_LT(objectCount, kObjectCapacity);
    ScriptAtom::setObject(objects[objectCount++], made, services);
    return made;
  }
  ScriptAtom atom(ScriptObject* value) { return classicObjectAtom(*side, value); }
  ScriptAtom text(const std::string& value) { return classicText(*side, value); }
  ScriptAtom null() {
    ScriptAtom none;
    ScriptAtom::setNull(none);
    return none;
  }
  std::string native(int32_t id, int32_t index, ScriptObject* self, std::vector<ScriptAtom> args) {
    return booleanText(callClassicNative(*side, id, index, self, std::move(args)), "");
  }
  // Inside usePlayer: a stream on a connection made to null, both in the
  // movie's context, the stream's "onStatus" recording.
  ScriptObject* stream() { return stream("file://" + folder.file("movie.swf")); }
  ScriptObject* stream(const std::string& movieUrl) {
    ScriptObject* connection = object();
    native(kConnectionNative, 200, nullptr, {atom(connection)});
    connection->setSecurityContext(contexts->make(movieUrl.c_str()));
    EXPECT_EQ(native(kConnectionNative, 0, connection, {null()}), "true");
    ScriptObject* made = object();
    made->setSecurityContext(contexts->make(movieUrl.c_str()));
    native(kStreamNative, net::kConstruct, nullptr, {atom(made), atom(connection)});
    ScriptObject* handler = object();
    handler->setNativeFunction(recordStatus);
    ScriptAtom held = atom(handler);
    made->setVariableNamed("onStatus", held, 0);
    ScriptAtom::setUndefined(held);
    return made;
  }
  std::string play(ScriptObject* self, const std::string& url) {
    return native(kStreamNative, net::kCall, nullptr, {atom(self), text("play"), null(), text(url)});
  }
  // Plays the URL on a new stream until its end: Play.Start first, the
  // buffer time of a serverless stream, then Play.Stop with the whole file
  // loaded and the buffer empty.
  void playsToItsEnd(const std::string& url);
  bool playUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      played.playFrame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  ScratchFolder folder{"plumo_net_stream_play_"};
  HeadlessPlayer played;
  velmora::ClassicPeerCalls* side = nullptr;
  std::unique_ptr<TestSecurityContexts> contexts;
  static constexpr int kObjectCapacity = 16;
  ScriptAtom objects[kObjectCapacity] = {};
  int objectCount = 0;
  std::unique_ptr<gc::GCRoot> objectRoot;
  std::vector<std::string> events;
};

TEST_F(NetStreamPlay, AnFlvBesideTheMoviePlaysOnANullConnection) { playsToItsEnd("clip.flv"); }

// The same clip downloaded from the loopback server through the player's
// own URL streams.
TEST_F(NetStreamPlay, AnFlvDownloadedFromAServerPlaysOnANullConnection) {
  platform::curl::test::LoopbackServer server(PLUMO_MEDIA_SERVER, folder.file(""));
  ASSERT_GT(server.port(), 0);
  playsToItsEnd(server.url("/clip.flv"));
}

// With the check-policy-file flag the player's policy files are asked
// first: a movie of another host has the clip's server's master file
// requested before the clip (it has none, and the clip plays all the same:
// the file grants access to the data, it does not decide the load).
TEST_F(NetStreamPlay, ACheckedDownloadAsksForThePolicyFileFirst) {
  platform::curl::test::LoopbackServer server(PLUMO_MEDIA_SERVER, folder.file(""),
                                              folder.file("requests.log"));
  ASSERT_GT(server.port(), 0);
  played.usePlayer([&](CorePlayer&) {
    // A movie of another host than the clip's: the clip's host speaks for
    // itself in its policy file.
    ScriptObject* made = stream("http://localhost:" + std::to_string(server.port()) + "/movie.swf");
    ScriptAtom yes;
    ScriptAtom::setBoolean(yes, 1);
    native(kStreamNative, net::kSetCheckPolicyFile, made, {yes});
    EXPECT_EQ(play(made, server.url("/clip.flv")), "true");
  });
  ASSERT_TRUE(playUntil([&] {
    return std::find(events.begin(), events.end(), "NetStream.Play.Start status") != events.end();
  })) << ::testing::PrintToString(events);
  std::ifstream log(folder.file("requests.log"));
  std::vector<std::string> requests;
  for (std::string line; std::getline(log, line);) requests.push_back(line);
  EXPECT_EQ(requests, (std::vector<std::string>{"GET /crossdomain.xml HTTP/1.1", "GET /clip.flv HTTP/1.1"}));
}

TEST_F(NetStreamPlay, WhatTheStreamDoesNotPlayAnswersFalse) {
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* made = stream();
    EXPECT_EQ(play(made, "asfunction:_root.f"), "false");
  });
}

TEST_F(NetStreamPlay, ADownloadNobodyAnswersIsAStreamNotFound) {
  // A port that was free a moment ago: the connection is refused.
  const int port = platform::curl::test::LoopbackServer(PLUMO_LOOPBACK_SERVER, "refuse").port();
  ASSERT_GT(port, 0);
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* made = stream();
    EXPECT_EQ(play(made, "http://127.0.0.1:" + std::to_string(port) + "/clip.flv"), "true");
  });
  ASSERT_TRUE(playUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"NetStream.Play.StreamNotFound error"});
}

void NetStreamPlay::playsToItsEnd(const std::string& url) {
  ScriptObject* playing = nullptr;
  played.usePlayer([&](CorePlayer&) {
    playing = stream();
    EXPECT_EQ(play(playing, url), "true");
  });
  const auto heard = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  };
  ASSERT_TRUE(playUntil([&] { return heard("NetStream.Play.Start status"); }))
      << ::testing::PrintToString(events);
  EXPECT_EQ(events.front(), "NetStream.Play.Start status") << ::testing::PrintToString(events);
  played.usePlayer([&](CorePlayer&) {
    // The buffer holds the file's media, at least the 200 ms a serverless
    // stream asks for.
    EXPECT_EQ(native(kStreamNative, net::kGetBufferTime, playing, {}), "");
    ScriptAtom buffered = callClassicNative(*side, kStreamNative, net::kGetBufferTime, playing, {});
    EXPECT_DOUBLE_EQ(buffered.numberValue(), 0.2);
    ScriptAtom::setUndefined(buffered);
  });
  // The player's mix plays the sound out, and the file's end is heard.
  ASSERT_TRUE(playUntil([&] { return heard("NetStream.Play.Stop status"); }))
      << ::testing::PrintToString(events);
  played.usePlayer([&](CorePlayer&) {
    ScriptAtom length = callClassicNative(*side, kStreamNative, net::kGetBufferLength, playing, {});
    EXPECT_EQ(length.numberValue(), 0) << "the mix took every sound message";
    ScriptAtom::setUndefined(length);
    // The whole file was read.
    const double size = double(std::filesystem::file_size(folder.file("clip.flv")));
    for (int32_t method : {net::kGetBytesLoaded, net::kGetBytesTotal}) {
      ScriptAtom bytes = callClassicNative(*side, kStreamNative, method, playing, {});
      EXPECT_EQ(bytes.numberValue(), size) << method;
      ScriptAtom::setUndefined(bytes);
    }
  });
}

}  // namespace
}  // namespace player::test
