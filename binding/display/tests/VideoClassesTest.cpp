// Video on a player core over the test display list: the requested size
// and the character made for it, the flags byte's smoothing and clamped
// deblocking, attaching streams (once each, null harmless, a new stream
// replacing the old), and a decoded frame landing in the node's frame
// bitmap, read back by videoWidth and zeroed whole by clear; the draw
// access of a Video by its stream's sample access.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binding/display/PlayerDrawAccess.h"
#include "binding/display/VideoClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "media/video/ZLibVideoDecompressor.h"
#include "net/media/stream/StreamConsumers.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/EmbeddedVideo.h"
#include "render/bitmap/SBitmapCore.h"

namespace velmora::test {
namespace {

// Drives Video objects from construction to drawing and compares what they store with what their
// display nodes show. The tests run inside inCore under the fixture's own context and, apart from
// the one for the script constructor, make their Video with the native constructor. Streams are
// stood in for by a consumer list handed over through the seams, which logs the registrations a
// Video makes. The frame test needs no stream: it puts a real decoder on the Video's own consumer
// and decodes a hand-built message into the Video's target.
struct RecordingConsumers : net::VideoConsumerThreadList {
  void addVideoConsumer(net::StreamVideoConsumer* consumer, uintptr_t data, bool replace) override {
    // The data word goes into the log text, so an expected "add 1" pins both the value 1 and a
    // registration made without replace.
    events.push_back("add " + std::to_string(data) + (replace ? " replace" : ""));
    registered.push_back(consumer);
  }
  void removeVideoConsumer(net::StreamVideoConsumer* consumer) override {
    events.push_back("remove");
    // Erasing by value drops every equal pointer at once, so a double registration would not show
    // here after a removal; the event log is what reveals it.
    std::erase(registered, consumer);
  }
  int32_t constantQuery() override { return 2; }
  std::vector<std::string> events;
  std::vector<net::StreamVideoConsumer*> registered;
};

// A screen-video frame of 16 x 16 pixels in one block, all of one colour
// (blue, green, red), in a stored zlib stream.
std::vector<uint8_t> screenFrame(uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> pixels;
  // Blue comes first in each pixel; 256 pixels of three bytes make 768 bytes.
  for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {b, g, r});
  // Adler-32 over the uncompressed pixels, which a zlib stream carries at its end. The first sum
  // starts at 1, the second adds up the first's values: bytes 0x10, 0x20, 0x30 give 17, 49, 97 and
  // 17, 66, 163.
  uint32_t s1 = 1, s2 = 0;
  for (uint8_t byte : pixels) {
    s1 = (s1 + byte) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  const uint16_t n = uint16_t(pixels.size());
  // Zlib header, then one final stored block: its length low byte first, followed by the length's
  // complement. For 768 (0x0300) the four bytes are 00 03 FF FC; an inflater rejects the block if
  // the two do not match.
  std::vector<uint8_t> block{0x78, 0x01, 0x01, uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
  block.insert(block.end(), pixels.begin(), pixels.end());
  const uint32_t adler = s2 << 16 | s1;
  // The checksum is written high byte first, unlike the block length before it.
  block.insert(block.end(),
               {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
  // Width and height are 16 bit fields whose zero top four bits stand for blocks of 16 pixels, so
  // a 16 x 16 picture is a single block. The block's size follows, high byte first: 2 + 5 + 768 +
  // 4 = 779, or 03 0B.
  std::vector<uint8_t> frame{0x13, 0x00, 16, 0x00, 16, uint8_t(block.size() >> 8), uint8_t(block.size())};
  frame.insert(frame.end(), block.begin(), block.end());
  return frame;
}

class VideoClassesTest : public DisplayTest {
 protected:
  // A Video's instance with its native constructor run (the script
  // constructor's defaults are 320 x 240).
  VideoObject* video(int32_t width = 320, int32_t height = 240) {
    ClassClosure* cls = top->getClassById(p::cls::Video);
    VTable* ivtable = cls->instanceVTable();
    // createInstance takes no size, so an unacceptable one is refused in ctor below, and the
    // caller then gets an exception instead of a Video.
    auto* made = pin(static_cast<VideoObject*>(
        static_cast<VideoClass*>(cls)->createInstance(ivtable, cls->prototypePtr())));
    made->ctor(width, height);
    return made;
  }
};

// The script constructor hands its size, 320 x 240 when none is given, to
// the native constructor.
TEST_F(VideoClassesTest, TheScriptConstructorPassesItsSizeOrTheDefaults) {
  inCore([&] {
    auto code = runAs(ownContext);
    ClassClosure* cls = top->getClassById(p::cls::Video);
    auto* plain = pin(static_cast<VideoObject*>(top->constructWithSignature(cls)));
    EXPECT_EQ(plain->requestedWidth(), 320);
    EXPECT_EQ(plain->requestedHeight(), 240);
    // The letters "ii" declare two integer arguments; the call above passes none, which leaves the
    // defaults to the script constructor.
    auto* sized = pin(static_cast<VideoObject*>(top->constructWithSignature<"ii">(cls, 64, 48)));
    EXPECT_EQ(sized->requestedWidth(), 64);
    EXPECT_EQ(sized->requestedHeight(), 48);
  });
}

TEST_F(VideoClassesTest, TheRequestedSizeAndItsCharacter) {
  struct Row {
    int32_t width, height;
    int32_t storedWidth, storedHeight;
  };
  // A zero stands for the default of its own dimension and leaves the other alone: 0 x 100 is
  // stored as 320 x 100, and 100 x 0 as 100 x 240.
  const Row rows[] = {{320, 240, 320, 240}, {0, 100, 320, 100}, {100, 0, 100, 240}, {64, 48, 64, 48}};
  inCore([&] {
    auto code = runAs(ownContext);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
      VideoObject* v = video(row.width, row.height);
      EXPECT_EQ(v->requestedWidth(), row.storedWidth);
      EXPECT_EQ(v->requestedHeight(), row.storedHeight);
      // A failed ASSERT returns from the enclosing lambda, which keeps the null node from being
      // dereferenced on the next line and skips the remaining rows.
      ASSERT_NE(v->coreObject(), nullptr);
      const player::CharacterDefinition* character = v->coreObject()->character();
      EXPECT_EQ(character->id, 65527);
      EXPECT_EQ(character->kind, player::kVideoCharacter);
      // The character's bounds are in twips, twenty to the pixel: a stored width of 320 gives
      // 6400, a height of 240 gives 4800.
      EXPECT_EQ(character->bounds.xmax, row.storedWidth * 20);
      EXPECT_EQ(character->bounds.ymax, row.storedHeight * 20);
      EXPECT_EQ(v->videoWidth(), 0) << "no frame yet";
      EXPECT_EQ(v->videoHeight(), 0);
      EXPECT_FALSE(v->smoothing());
      EXPECT_EQ(v->deblocking(), 0);
    }
  });
}

TEST_F(VideoClassesTest, ASizeThePlayerRefusesIsARangeError) {
  struct Row {
    int32_t width, height;
    const char* error;
  };
  // Negative sizes are refused, not replaced by the default as zero is. A width of 2880 is
  // accepted and 8192 refused; the rows leave open where between them the limit lies. An empty
  // text means that nothing was thrown.
  const Row rows[] = {{-1, 240, "RangeError 2006: 2006:||"},
                      {320, -1, "RangeError 2006: 2006:||"},
                      {8192, 16, "RangeError 2006: 2006:||"},
                      {2880, 16, ""}};
  inCore([&] {
    auto code = runAs(ownContext);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
      EXPECT_EQ(error([&] { video(row.width, row.height); }), row.error);
    }
  });
}

TEST_F(VideoClassesTest, SmoothingAndClampedDeblockingShareTheFlagsByte) {
  inCore([&] {
    auto code = runAs(ownContext);
    VideoObject* v = video();
    // A reference into the node's character, so the later checks see the byte as the setters leave
    // it.
    const uint8_t& flags = v->coreObject()->character()->kindData.video.videoFlags;
    // Levels are held to 0 to 7: 9 is stored as 7 and -2 as 0, while both ends pass unchanged.
    const std::pair<int32_t, int32_t> levels[] = {{9, 7}, {-2, 0}, {3, 3}, {7, 7}, {0, 0}};
    for (const auto& [given, stored] : levels) {
      v->setDeblocking(given);
      EXPECT_EQ(v->deblocking(), stored) << given;
    }
    v->setDeblocking(5);
    v->setSmoothing(true);
    EXPECT_TRUE(v->smoothing());
    // Smoothing is bit 0 and the deblocking level sits above it: 5 shifted left by one is 0x0A,
    // and smoothing makes it 0x0B. Clearing smoothing must bring back 0x0A with the level intact.
    EXPECT_EQ(flags, 0x0B);
    v->setSmoothing(false);
    EXPECT_FALSE(v->smoothing());
    EXPECT_EQ(v->deblocking(), 5);
    EXPECT_EQ(flags, 0x0A);
  });
}

TEST_F(VideoClassesTest, AStreamIsAttachedOnce) {
  RecordingConsumers first, second;
  inCore([&] {
    auto code = runAs(ownContext);
    VideoObject* v = video();
    ScriptObject* stream = object<ContainerObject>();  // any object stands for the NetStream
    v->attachNetStream(nullptr);                       // nothing attached: harmless
    seams().videoConsumers = &first;
    v->attachNetStream(stream);
    // Attaching again while the stream answers with the same consumer list must log nothing, so
    // the log still holds a single "add 1".
    v->attachNetStream(stream);
    EXPECT_EQ(first.events, (std::vector<std::string>{"add 1"}));
    EXPECT_EQ(v->attachedConsumers(), &first);
    EXPECT_EQ(v->videoState() & VideoObject::kStreamAttached, VideoObject::kStreamAttached);
    seams().videoConsumers = &second;
    // The stream object is the same but its consumer list is now another one. The list decides
    // whether there is something to do: the Video leaves the first and joins the second.
    v->attachNetStream(stream);
    EXPECT_EQ(first.events, (std::vector<std::string>{"add 1", "remove"}));
    EXPECT_EQ(second.registered.size(), 1u);
    // Detaching also clears the Video's pointer to the list, which is a local of this test.
    v->attachNetStream(nullptr);
    EXPECT_TRUE(second.registered.empty());
    EXPECT_EQ(v->attachedConsumers(), nullptr);
    v->attachCamera(nullptr);  // no camera on this platform
    // A stream without a native stream attaches nothing.
    seams().videoConsumers = nullptr;
    v->attachNetStream(stream);
    EXPECT_EQ(v->attachedConsumers(), nullptr);
  });
}

TEST_F(VideoClassesTest, AFrameShowsInTheNodeAndClearZeroesItWhole) {
  inCore([&] {
    auto code = runAs(ownContext);
    VideoObject* v = video();
    auto* decoder = new media::ZLibVideoDecompressor(nullptr, nullptr);
    // The test holds a reference of its own, so the decoder outlives its stay with the consumer.
    // Setting it there adds a second, and setting null gives that one back.
    decoder->addRef();
    net::StreamVideoConsumer& consumer = v->streamConsumer();
    EXPECT_TRUE(consumer.isVideoCharacter());
    consumer.setVideoDecompressor(decoder);
    EXPECT_EQ(decoder->refCount(), 2);
    const std::vector<uint8_t> frame = screenFrame(0x10, 0x20, 0x30);
    // What the stream's video pass does with a message: the decoder draws
    // it into the Video's target.
    ASSERT_EQ(consumer.videoDecompressor()->decompressMessage(
                  &v->frameTarget(), {frame.data(), uint32_t(frame.size()), 0}, false),
              media::VideoDecompressor::kNewPicture);
    EXPECT_EQ(v->videoWidth(), 16);
    EXPECT_EQ(v->videoHeight(), 16);
    const auto* frameBitmap = static_cast<player::VideoFrameBitmap*>(v->coreObject()->props().videoFrame);
    ASSERT_NE(frameBitmap, nullptr);
    // Held by reference across clear, so the check below reads the same bitmap the frame was drawn
    // into.
    const render::SBitmapCore& bitmap = frameBitmap->bitmap;
    // Read as a 32 bit word the pixel is alpha, red, green, blue: blue 0x10, green 0x20 and red
    // 0x30 with full alpha give 0xFF302010.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(bitmap.bits)[0], 0xFF302010u);
    v->clear();
    // Counts whole rows by rowBytes, so padding is covered too. The alpha bytes must also be zero,
    // which leaves the picture transparent and not opaque black.
    const size_t bytes = size_t(bitmap.rowBytes) * size_t(bitmap.height);
    EXPECT_EQ(std::count(bitmap.bits, bitmap.bits + bytes, 0), std::ptrdiff_t(bytes));
    consumer.setVideoDecompressor(nullptr);
    EXPECT_EQ(decoder->refCount(), 1);
    decoder->release();
  });
}

TEST_F(VideoClassesTest, DrawingAVideoFollowsItsStreamsSampleAccess) {
  RecordingConsumers consumers;
  inCore([&] {
    auto code = runAs(ownContext);
    PlayerDrawAccess access(*core);
    VideoObject* v = video();
    player::SObject* node = v->coreObject();
    // The baseline: without a stream the content is not refused, so the refusal below comes from
    // attaching one.
    EXPECT_EQ(access.contentOf(node, ownContext).refusal, 0) << "no stream: nothing of another sandbox";
    seams().videoConsumers = &consumers;
    v->attachNetStream(object<ContainerObject>());
    const player::DrawAccessPolicy::Content refused = access.contentOf(node, ownContext);
    EXPECT_EQ(refused.refusal, 2123);
    EXPECT_EQ(refused.url, "unknown URL");
    // Sample access is granted without attaching again, so the answer must follow the stream's
    // present state and not one kept from the time of attaching.
    seams().sampleAccess = true;
    EXPECT_EQ(access.contentOf(node, ownContext).refusal, 0);
    // Access is withdrawn before detaching; otherwise the last check would pass because of the
    // grant and prove nothing about the missing stream.
    seams().sampleAccess = false;
    v->attachNetStream(nullptr);
    EXPECT_EQ(access.contentOf(node, ownContext).refusal, 0);
  });
}

}  // namespace
}  // namespace velmora::test
