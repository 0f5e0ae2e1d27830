// The data messages built from hand-made movies, decoded by binding/amf's
// python3 codec: the envelope with and without the AMF3 flag, timed-text
// samples with their modifier boxes, tags (cut texts, image groups, number
// lists), tracks that are incomplete, UTF-16 text, and the XMP packet.
#include "media/mp4/MP4DataMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/mp4/tests/MP4TestMovies.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media {
namespace {

using namespace test;

TrackTables textTrack() {
  // Two samples of 500 units at 1,000 units a second, both in one chunk at offset 100. The
  // timescale of 1,000 lets times in the text samples be read as milliseconds.
  return {plainDescription("text"), 1000, {{2, 500}}, {{1, 2, 1}}, {8}, {100}, {}, {}};
}

std::unique_ptr<MP4File> parsedMovie(const Bytes& bytes) {
  // The stream is gone when the file is returned, so the messages are built from what the parse
  // itself kept.
  MemoryISOStream stream(bytes);
  auto file = std::make_unique<MP4File>();
  // This can't be an ASSERT, which needs a function that returns void. A failed parse is reported
  // here and the test goes on with the file.
  EXPECT_TRUE(file->parse(stream, int64_t(bytes.size()), -1));
  return file;
}

Bytes textSample(const Bytes& text, const Bytes& modifiers = {}) {
  // The leading length counts the text alone; the modifier boxes follow it up to the end of the
  // sample.
  return cat({be(text.size(), 2), text, modifiers});
}

TEST(MP4DataMessages, StartWithTheAMF3FlagOrTheNameMarker) {
  auto file = parsedMovie(movieOf({textTrack()}));
  XMPFile xmp;
  for (bool amf3 : {false, true}) {
    SCOPED_TRACE(amf3);
    // The lambdas below have their own length. This one is for the two calls at the end that must
    // give no message.
    uint32_t length = 0;
    const Bytes sample = textSample(text("hi"));
    const uint8_t image[3] = {1, 2, 3};
    const std::vector<Bytes> messages = {
        builtMessage([&](uint32_t& length) { return mp4BuildMetaDataMessage(*file, amf3, length); }),
        builtMessage([&](uint32_t& length) {
          return mp4BuildTextDataMessage(*file, 0, amf3, sample.data(), uint32_t(sample.size()), length);
        }),
        builtMessage(
            [&](uint32_t& length) { return mp4BuildImageDataMessage(*file, 0, amf3, image, 3, length); }),
        builtMessage([&](uint32_t& length) { return mp4BuildXmpDataMessage(xmp, amf3, length); }),
    };
    const char* names[] = {"onMetaData", "onTextData", "onImageData", "onXMPData"};
    const std::vector<std::string> decoded = decodeMessages(messages);
    ASSERT_EQ(decoded.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_FALSE(messages[i].empty());
      EXPECT_EQ(messages[i][0], amf3 ? 0x00 : 0x02);
      // Only the flag and the name are compared here, up to the comma before the object, since the
      // objects differ between the four messages.
      EXPECT_EQ(decoded[i].substr(0, decoded[i].find(",{")),
                std::string("[") + (amf3 ? "true" : "false") + ",\"" + names[i] + "\"");
    }
    EXPECT_EQ(decoded[1], std::string("[") + (amf3 ? "true" : "false") +
                              ",\"onTextData\",{\"trackid\":0,\"text\":\"hi\"}]");
    // AMF0 has no type for byte arrays, so without the AMF3 flag the image message carries the
    // track number and no data.
    EXPECT_EQ(decoded[2], amf3 ? "[true,\"onImageData\",{\"trackid\":0,\"data\":{\"bytes\":\"010203\"}}]"
                               : "[false,\"onImageData\",{\"trackid\":0}]");
    // The XMP file was never parsed. Its message is still built, with an empty string for the
    // packet.
    EXPECT_EQ(decoded[3], std::string("[") + (amf3 ? "true" : "false") + ",\"onXMPData\",{\"data\":\"\"}]");
    // A track index past the tracks gives no message.
    EXPECT_EQ(mp4BuildTextDataMessage(*file, 1, amf3, sample.data(), uint32_t(sample.size()), length),
              nullptr);
    // The movie has one track, so index 1 is the first that is out of range.
    EXPECT_EQ(mp4BuildImageDataMessage(*file, 1, amf3, image, 3, length), nullptr);
  }
}

TEST(MP4DataMessages, TextSamplesGiveTheirTextAndModifiers) {
  struct Case {
    const char* name;
    // The whole sample as it stands in the file: a two-byte text length, the text, then modifier
    // boxes.
    Bytes sample;
    // The properties are compared as text, so their order counts too: the text comes first, then
    // the modifiers as their boxes come.
    std::string properties;  // after trackid
  };
  // Times are divided by the track's timescale, so 1500 gives 1.5. The surrogates D83D DE00 join
  // into one character of four UTF-8 bytes, while the lone DC00 becomes the replacement character.
  // Counts give way to the bytes present: 1,000 karaoke entries with 8 bytes give one, and 500
  // styles with 11 bytes give none, as a style takes 12. The hypertext's second length of 9 is cut
  // to the two bytes left. After a size of 4, which can't even hold its header, the good box
  // behind it is not read.
  const Case cases[] = {
      {"an empty sample", textSample({}), "\"text\":\"\""},
      {"no bytes at all", {}, "\"text\":\"\""},
      {"a length past the sample is cut", cat({be(40, 2), text("abc")}), "\"text\":\"abc\""},
      {"UTF-16 with its mark", textSample({0xFE, 0xFF, 0x4E, 0x2D}), "\"text\":\"\xE4\xB8\xAD\""},
      {"UTF-16 pairs and lone surrogates",
       textSample({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00, 0xDC, 0x00, 0x00, 0x41}),
       "\"text\":\"\xF0\x9F\x98\x80\xEF\xBF\xBD"
       "A\""},
      {"FF FF is the empty text", textSample({0xFF, 0xFF, 0x41}), "\"text\":\"\""},
      {"karaoke without entries", textSample(text("k"), box("krok", cat({be(1500, 4), be(0, 2)}))),
       "\"text\":\"k\",\"karaoke\":{\"starttime\":1.5,\"highlight\":[]}"},
      {"karaoke entries",
       textSample(text("k"), box("krok", cat({be(0, 4), be(1, 2), be(250, 4), be(0, 2), be(1, 2)}))),
       "\"text\":\"k\",\"karaoke\":{\"starttime\":0,\"highlight\":[{\"endtime\":0.25,\"startchar\":0,"
       "\"endchar\":1}]}"},
      {"entry counts cut to the entries present",
       textSample(text("k"), cat({box("krok", cat({be(0, 4), be(1000, 2), be(250, 4), be(0, 2), be(1, 2)})),
                                  box("styl", cat({be(500, 2), Bytes(11)}))})),
       "\"text\":\"k\",\"karaoke\":{\"starttime\":0,\"highlight\":[{\"endtime\":0.25,\"startchar\":0,"
       "\"endchar\":1}]},\"style\":[]"},
      {"styles, highlight and colour",
       textSample(text("ab"),
                  cat({box("styl", cat({be(1, 2), be(0, 2), be(2, 2), be(1, 2), {1, 12}, be(0xFF0000FF, 4)})),
                       box("hlit", cat({be(0, 2), be(1, 2)})), box("hclr", be(0x00FF00FF, 4))})),
       "\"text\":\"ab\",\"style\":[{\"startchar\":0,\"endchar\":2,\"fontid\":1,\"facestyleflags\":1,"
       "\"fontsize\":12,"
       "\"textcolor\":4278190335}],\"highlight\":{\"startchar\":0,\"endchar\":1},\"highlightcolor\":"
       "16711935"},
      {"hypertext texts cut to their box, drop shadow, wrap, delay",
       textSample(text("x"), cat({box("href", cat({be(0, 2), be(1, 2), {3}, text("u:x"), {9}, text("al")})),
                                  box("drpo", cat({be(0xFFFE, 2), be(3, 2)})), box("twrp", {1}),
                                  box("dlay", be(2000, 4)), box("drpt", be(7, 2))})),
       "\"text\":\"x\",\"hypertext\":{\"startchar\":0,\"endchar\":1,\"url\":\"u:x\",\"alt\":\"al\"},"
       "\"dropshadowoffsetx\":-2,\"dropshadowoffsety\":3,\"wrapflag\":1,\"scrolldelay\":2,"
       "\"dropshadowalpha\":7"},
      {"unknown boxes skipped, an 8-byte size, text box and blink",
       textSample(text("y"),
                  cat({box("zzzz", Bytes(5)),
                       cat({be(1, 4), text("tbox"), be(24, 8), be(1, 2), be(2, 2), be(3, 2), be(4, 2)}),
                       box("blnk", cat({be(1, 2), be(2, 2)}))})),
       "\"text\":\"y\",\"textbox\":{\"top\":1,\"left\":2,\"bottom\":3,\"right\":4},\"blink\":{\"startchar\":"
       "1,"
       "\"endchar\":2}"},
      {"a size below its header ends the walk",
       textSample(text("z"), cat({be(4, 4), text("hclr"), box("hclr", be(1, 4))})), "\"text\":\"z\""},
      {"an 8-byte size that is not positive ends the walk",
       textSample(text("z"), cat({be(1, 4), text("hclr"), be(0, 8), box("hclr", be(1, 4))})),
       "\"text\":\"z\""},
  };
  auto file = parsedMovie(movieOf({textTrack()}));
  std::vector<Bytes> messages;
  for (const Case& c : cases) {
    messages.push_back(builtMessage([&](uint32_t& length) {
      // An empty sample is passed as a null pointer with size 0, which the builder must take as
      // the empty text.
      return mp4BuildTextDataMessage(*file, 0, false, c.sample.empty() ? nullptr : c.sample.data(),
                                     uint32_t(c.sample.size()), length);
    }));
  }
  const std::vector<std::string> decoded = decodeMessages(messages);
  // The counts must agree before the loop uses one index for both lists.
  ASSERT_EQ(decoded.size(), std::size(cases));
  for (size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_EQ(decoded[i], "[false,\"onTextData\",{\"trackid\":0," + cases[i].properties + "}]")
        << cases[i].name;
  }
}

Bytes tagItem(const char* type, uint32_t dataType, const Bytes& value) {
  // The data box starts with the value's type and four more bytes that are zero here. The tests
  // use 0 for raw bytes, 1 for UTF-8 text, 13 for JPEG and 21 for an integer.
  return box(type, box("data", cat({be(dataType, 4), be(0, 4), value})));
}

TEST(MP4DataMessages, MetaDataCarriesTagsAndEveryTrack) {
  TrackTables incomplete = textTrack();
  // Without its chunk offsets a track can't say where its samples lie, and so it is not complete.
  incomplete.chunkOffsetTable = false;
  // The covers differ in their last byte, so the test sees both images and their order.
  const Bytes cover1 = {0xFF, 0xD8, 1}, cover2 = {0xFF, 0xD8, 2};
  // The two covr items share a name and must end up in one property: an array of both images with
  // AMF3, the number 0 without it. The track number's 16-bit fields 0, 3, 12, 0 come out as the
  // pair 3 and 12.
  const Bytes tags = itemList(cat(
      {tagItem("\xA9nam", 1, Bytes(70000, 'a')), tagItem("covr", 13, cover1), tagItem("covr", 13, cover2),
       tagItem("trkn", 0, cat({be(0, 2), be(3, 2), be(12, 2), be(0, 2)})), tagItem("tmpo", 21, be(120, 2))}));
  auto file = parsedMovie(movieOf({incomplete, incomplete}, 64, tags));
  std::vector<Bytes> messages;
  for (bool amf3 : {false, true}) {
    messages.push_back(
        builtMessage([&](uint32_t& length) { return mp4BuildMetaDataMessage(*file, amf3, length); }));
  }
  std::vector<std::string> decoded = decodeMessages(messages);
  ASSERT_EQ(decoded.size(), 2u);
  // The 70,000-byte title is cut to 65,535 bytes.
  const std::string cut = std::string(65535, 'a');
  for (std::string& message : decoded) {
    // The closing quote ties the match to the end of the string. A title left at 70,000 bytes
    // would also match, but the 4,465 letters before the match would stay and fail the comparison
    // below.
    const size_t at = message.find(cut + "\"");
    ASSERT_NE(at, std::string::npos);
    message.replace(at, cut.size(), "(cut)");
  }
  const std::string title = "\"\xC2\xA9nam\":\"(cut)\"";
  const std::string trackInfo =
      "\"trackinfo\":[{\"length\":1000,\"timescale\":1000,\"language\":\"eng\","
      "\"sampledescription\":[{\"sampletype\":\"text\"}]},{\"length\":1000,\"timescale\":1000,"
      "\"language\":\"eng\",\"sampledescription\":[{\"sampletype\":\"text\"}]}]";
  // The duration is 0 although both media headers say 1000 units at 1000 a second; the track list
  // below still gives those lengths.
  const std::string prefix = ",\"onMetaData\",{\"duration\":0,\"moovposition\":";
  EXPECT_EQ(decoded[0], "[false" + prefix + std::to_string(file->moovPosition()) + ",\"tags\":{" + title +
                            ",\"covr\":0,\"trkn\":[3,12],\"tmpo\":120}," + trackInfo + "}]");
  EXPECT_EQ(decoded[1],
            "[true" + prefix + std::to_string(file->moovPosition()) + ",\"tags\":{" + title +
                ",\"covr\":[{\"bytes\":\"ffd801\"},{\"bytes\":\"ffd802\"}],\"trkn\":[3,12],\"tmpo\":120"
                "}," +
                trackInfo + "}]");
}

TEST(MP4DataMessages, MetaDataOfCountedTracks) {
  // Frames of 1024 units at 15360 a second give the rate of 15. The second seek point is sample 3,
  // so it starts at 2 x 1024 = 2048 units, or 0.1333 s, written as 0.133. Its offset is the
  // chunk's 1000 plus the two samples before it, 10 + 11, which makes 1021.
  TrackTables video{avcDescription(), 15360, {{3, 1024}}, {{1, 3, 1}}, {10, 11, 12}, {1000}, {1, 3}, {}};
  // By its header the audio lasts 1000 / 44100 s, about 0.023. The video's 1000 / 15360 s, about
  // 0.065, is longer and becomes the movie's duration.
  TrackTables audio{aacDescription(), 44100, {{4, 1024}}, {{1, 4, 1}}, {5}, {2000}, {}, {}};
  auto file = parsedMovie(movieOf({video, audio}));
  const std::vector<std::string> decoded = decodeMessages(
      {builtMessage([&](uint32_t& length) { return mp4BuildMetaDataMessage(*file, false, length); })});
  ASSERT_EQ(decoded.size(), 1u);
  // The media headers say 1000 units; the second seek point is at 2048 of 15360.
  const std::string expected =
      "[false,\"onMetaData\",{\"duration\":" + std::string("0.06510416666666667") +
      ",\"moovposition\":" + std::to_string(file->moovPosition()) +
      ",\"width\":64,\"height\":48,\"videocodecid\":\"avc1\",\"audiocodecid\":\"mp4a\",\"avcprofile\":100,"
      "\"avclevel\":31,\"aacaot\":2,\"videoframerate\":15,\"seekpoints\":[{\"time\":0,\"offset\":1000},{"
      "\"time\":0.133,"
      "\"offset\":1021}],\"audiosamplerate\":44100,\"audiochannels\":2,";
  // Only the start of the message is compared, up to the audio channels; what follows is left
  // open.
  EXPECT_EQ(decoded[0].substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace media
