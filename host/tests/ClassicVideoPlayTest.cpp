// The classic video natives (id 667) in the assembled player: a version-8
// stage with one Sorenson video character placed twice ("v1", "v2"), each
// node with a frameless timeline for its classic Video object, and a
// classic NetStream on a connection made to null playing an ffmpeg-made
// FLV (ffmpeg's flv encoder writes Sorenson H.263) next to the movie, and
// an FLV of written VP6 frames against ffmpeg's decoding of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/StreamNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/natives/VideoNatives.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/HeadlessHost.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/display/CharacterDefinition.h"
#include "host/tests/PlayedObjects.h"
#include "host/tests/Vp6Clips.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamMethods.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/EmbeddedVideo.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/tests/StreamTestFiles.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kConnectionNative = 2100, kStreamNative = 2101;
enum : int32_t {
  kConstruct = 0,
  kAttachNetStream = 1,
  kClear = 2,
  kVideoWidth = 32,
  kWidthWrite = 33,
  kVideoHeight = 34,
  kSmoothing = 36,
  kSmoothingWrite = 37,
  kDeblocking = 38,
  kDeblockingWrite = 39,
};
constexpr int kPictureWidth = 64, kPictureHeight = 48;

// DefineVideoStream: id, no embedded frames, 64 x 48, the flags byte
// (deblocking 2, smoothing set), codec 2 (Sorenson H.263).
std::vector<uint8_t> videoMovie() {
  mw::Movie m(8, mw::Rect{0, 160 * 20, 0, 120 * 20}, 12.0);
  const uint16_t id = m.takeId();
  m.add(mw::Tag(uint16_t(60), {uint8_t(id), uint8_t(id >> 8), 0, 0, kPictureWidth, 0, kPictureHeight, 0,
                               uint8_t(2 << 1 | 1), 2}));
  m.frame().place(1, id).name("v1");
  m.frame().place(2, id).at(80 * 20, 0).name("v2");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

class ClassicVideoPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    base::test::runToolLines("ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(kPictureWidth) +
                             "x" + std::to_string(kPictureHeight) + ":rate=10:duration=1 -c:v flv -an " +
                             folder.file("clip.flv"));
    std::string error;
    ASSERT_TRUE(played.load(videoMovie(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      m_player = &player;
      side = velmora::classicPeerCallsOf(player.requests());
      contexts = std::make_unique<TestSecurityContexts>(player);
      objectRoot = std::make_unique<gc::GCRoot>(player.collector(), objects, sizeof objects);
    });
    ASSERT_NE(side, nullptr);
    played.useClassicPaths([&](CorePlayer&, classic::TargetPaths& paths) { m_calls = &paths.calls(); });
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer&) {
      for (int i = 0; i < objectCount; ++i) ScriptAtom::setUndefined(objects[i]);
      objectCount = 0;
      objectRoot.reset();
      contexts.reset();
    });
  }

  SObject* videoNode(int32_t depth) {
    for (SObject* node = host::rootMovieNode(*m_player->displayList())->firstChild(); node;
         node = node->nextSibling())
      if (node->depth() == depth) return node;
    return nullptr;
  }
  ScriptAtom video(int32_t depth) {
    SObject* node = videoNode(depth);
    ScriptAtom handle;
    if (node && node->timeline()) ScriptAtom::initHandle(handle, side->services(), node->timeline());
    return handle;
  }
  // The video native at the index on the video of the depth, from the
  // root's timeline; the result as script would print it.
  std::string videoCall(int32_t depth, int32_t index, std::vector<ScriptAtom> args = {},
                        bool construct = false) {
    classic::ClassicNativeCall record;
    record.player = m_calls->natives();
    record.timeline = m_player->rootPlayer();
    record.argc = int32_t(args.size());
    record.argv = args.data();
    record.methodIndex = index;
    record.isConstructing = construct;
    ScriptAtom::assign(record.thisValue, video(depth));
    classic::videoNatives(&record);
    std::string out = show(record.result);
    ScriptAtom::setUndefined(record.result);
    ScriptAtom::setUndefined(record.thisValue);
    for (ScriptAtom& arg : args) ScriptAtom::setUndefined(arg);
    return out;
  }
  std::string show(const ScriptAtom& value) {
    if (value.kind() == classic::kAtomUndefined) return "undefined";
    char* t = m_calls->atomToNewText(value);
    std::string out = t ? t : "";
    gc::freeIfNotNull(t);
    return out;
  }
  ScriptObject* object() {
    classic::ClassicPlayerServices& services = side->services();
    ScriptObject* made = classic::newScriptObject(services, 0);
    EXPECT_LT(objectCount, kObjectCapacity);
    ScriptAtom::setObject(objects[objectCount++], made, services);
    return made;
  }
  ScriptAtom atom(ScriptObject* value) { return classicObjectAtom(*side, value); }
  ScriptAtom number(double value) { return classicNumber(*side, value); }
  ScriptAtom null() {
    ScriptAtom none;
    ScriptAtom::setNull(none);
    return none;
  }
  // A stream on a connection made to null, in the context of a movie beside
  // the clip.
  ScriptObject* stream() {
    const std::string movieUrl = "file://" + folder.file("movie.swf");
    ScriptObject* connection = object();
    callClassicNative(*side, kConnectionNative, 200, nullptr, {atom(connection)});
    connection->setSecurityContext(contexts->make(movieUrl.c_str()));
    ScriptAtom connected = callClassicNative(*side, kConnectionNative, 0, connection, {null()});
    ScriptAtom::setUndefined(connected);
    ScriptObject* made = object();
    made->setSecurityContext(contexts->make(movieUrl.c_str()));
    callClassicNative(*side, kStreamNative, net::kConstruct, nullptr, {atom(made), atom(connection)});
    return made;
  }
  // The stream's play call for the file beside the movie; whether it started.
  bool play(ScriptObject* playing, const std::string& file) {
    ScriptAtom url;
    ScriptAtom::initStringFromText(url, side->services(), file.c_str(), 8);
    ScriptAtom name;
    ScriptAtom::initStringFromText(name, side->services(), "play", 8);
    ScriptAtom started =
        callClassicNative(*side, kStreamNative, net::kCall, nullptr, {atom(playing), name, null(), url});
    const bool began = started.m_data == classic::kAtomTrue;
    ScriptAtom::setUndefined(started);
    return began;
  }
  size_t registrations(ScriptObject* streamObject) {
    net::NetStream* core = classic::classicCoreStream(streamObject);
    return core ? core->videoConsumers().snapshot().size() : 0;
  }

  ScratchFolder folder{"plumo_classic_video_play_"};
  HeadlessPlayer played;
  CorePlayer* m_player = nullptr;
  classic::ClassicCalls* m_calls = nullptr;
  velmora::ClassicPeerCalls* side = nullptr;
  std::unique_ptr<TestSecurityContexts> contexts;
  static constexpr int kObjectCapacity = 16;
  ScriptAtom objects[kObjectCapacity] = {};
  int objectCount = 0;
  std::unique_ptr<gc::GCRoot> objectRoot;
};

// Smoothing and deblocking are the character's: both nodes read what one
// wrote. Deblocking is truncated and clamped to 0..7; smoothing can only
// be switched off (a loaded character has it off already); sizes are read
// only.
TEST_F(ClassicVideoPlay, SettingsAreTheCharactersAndSharedByItsNodes) {
  played.usePlayer([&](CorePlayer&) {
    EXPECT_EQ(videoCall(1, kDeblocking), "undefined") << "not a video object before construction";
    videoCall(1, kConstruct, {}, true);
    videoCall(2, kConstruct, {}, true);
    EXPECT_EQ(videoCall(1, kDeblocking), "2");
    EXPECT_EQ(videoCall(1, kSmoothing), "false");
    videoCall(1, kSmoothingWrite, {ScriptAtom{classic::kAtomTrue}});
    EXPECT_EQ(videoCall(2, kSmoothing), "false");
    // A character that has smoothing is switched off by a false write.
    videoNode(1)->character()->kindData.video.videoFlags |= 1;
    EXPECT_EQ(videoCall(2, kSmoothing), "true");
    videoCall(1, kSmoothingWrite, {ScriptAtom{classic::kAtomFalse}});
    EXPECT_EQ(videoCall(2, kSmoothing), "false");
    const struct {
      double written;
      const char* read;
    } cases[] = {{9, "7"}, {-2, "0"}, {3.7, "3"}};
    for (const auto& c : cases) {
      videoCall(1, kDeblockingWrite, {number(c.written)});
      EXPECT_EQ(videoCall(2, kDeblocking), c.read) << c.written;
      EXPECT_EQ(videoCall(1, kSmoothing), "false") << c.written;
    }
    EXPECT_EQ(videoCall(1, kVideoWidth), "undefined") << "no picture yet";
    videoCall(1, kWidthWrite, {number(5)});
    EXPECT_EQ(videoCall(1, kVideoWidth), "undefined");
    EXPECT_EQ(videoCall(1, kClear), "undefined");
  });
}

// A stream attached once presents its Sorenson pictures to the video: its
// width and height are then the pictures'. Attaching the same stream again
// keeps one registration, a plain object changes nothing and null detaches.
TEST_F(ClassicVideoPlay, AnAttachedStreamsPicturesGiveTheVideoItsSize) {
  ScriptObject* playing = nullptr;
  played.usePlayer([&](CorePlayer&) {
    videoCall(1, kConstruct, {}, true);
    playing = stream();
    videoCall(1, kAttachNetStream, {atom(playing)});
    videoCall(1, kAttachNetStream, {atom(playing)});
    EXPECT_EQ(registrations(playing), 1u);
    videoCall(1, kAttachNetStream, {atom(object())});
    EXPECT_EQ(registrations(playing), 1u);
    EXPECT_TRUE(videoNode(1)->timeline()->flags & 0x400);
    EXPECT_TRUE(play(playing, "clip.flv"));
  });
  std::string width = "undefined";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (width == "undefined" && std::chrono::steady_clock::now() < deadline) {
    played.playFrame();
    played.usePlayer([&](CorePlayer&) { width = videoCall(1, kVideoWidth); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  played.usePlayer([&](CorePlayer&) {
    EXPECT_EQ(width, std::to_string(kPictureWidth));
    EXPECT_EQ(videoCall(1, kVideoHeight), std::to_string(kPictureHeight));
    EXPECT_EQ(videoCall(2, kVideoWidth), "undefined") << "the other node has no stream";
    // clear drops the picture: the frame keeps its size, its pixels zero.
    videoCall(1, kAttachNetStream, {null()});
    videoCall(1, kClear);
    auto* frame = static_cast<VideoFrameBitmap*>(videoNode(1)->props().videoFrame);
    ASSERT_NE(frame, nullptr);
    frame->bitmap.lockBits();
    const auto* bytes = static_cast<const uint8_t*>(frame->bitmap.bits);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::count(bytes, bytes + size_t(frame->bitmap.rowBytes) * size_t(frame->bitmap.height), 0),
              int64_t(frame->bitmap.rowBytes) * frame->bitmap.height);
    frame->bitmap.unlockBits();
    EXPECT_EQ(videoCall(1, kVideoWidth), std::to_string(kPictureWidth));
    videoCall(1, kAttachNetStream, {null()});
    EXPECT_EQ(registrations(playing), 0u);
    EXPECT_FALSE(videoNode(1)->timeline()->flags & 0x400);
  });
}

// A VP6 FLV (the VP6 test writer's frames) played into the video: every
// picture the player draws over the video is one of ffmpeg's vp6f
// decodings of the file, converted by the cores' table, in stream order,
// up to the last.
TEST_F(ClassicVideoPlay, AVp6StreamShowsFfmpegsPictures) {
  const Vp6Clip clip = makeVp6Clip(folder.file("vp6.flv"), kPictureWidth / 16, kPictureHeight / 16, 8, false);
  ASSERT_EQ(clip.pictures.size(), 8u);
  played.usePlayer([&](CorePlayer&) {
    videoCall(1, kConstruct, {}, true);
    ScriptObject* playing = stream();
    videoCall(1, kAttachNetStream, {atom(playing)});
    EXPECT_TRUE(play(playing, "vp6.flv"));
  });
  // The index of the picture drawn over the video, -1 for none of them.
  const auto shown = [&]() {
    for (size_t n = 0; n < clip.pictures.size(); ++n) {
      bool same = true;
      for (int32_t y = 0; y < clip.height && same; ++y)
        for (int32_t x = 0; x < clip.width && same; ++x)
          same = (pixelAt(*played.frame(), x, y) & 0xFFFFFF) ==
                 (clip.pictures[n][size_t(y * clip.width + x)] & 0xFFFFFF);
      if (same) return int(n);
    }
    return -1;
  };
  int last = -1, seen = 0, other = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (last + 1 < int(clip.pictures.size()) && std::chrono::steady_clock::now() < deadline) {
    played.playFrame();
    played.usePlayer([&](CorePlayer&) {
      if (videoCall(1, kVideoWidth) == "undefined") return;
      const int n = shown();
      if (n < 0) {
        ++other;
      } else {
        EXPECT_GE(n, last) << "pictures in stream order";
        if (n != last) ++seen;
        last = std::max(last, n);
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(last, int(clip.pictures.size()) - 1) << "the last picture is drawn";
  EXPECT_GE(seen, 2);
  EXPECT_EQ(other, 0) << "every drawn picture is one of ffmpeg's";
}

}  // namespace
}  // namespace player::test
