// XMPFile on hand-made files: the packet box found before or right after the
// movie box, other uuid boxes and oversized payloads skipped, anything else
// after the movie box ending the search for good; the packet exiftool
// writes into a movie that ffmpeg made.
#include "media/mp4/XMPFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/tests/ExternalTool.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media {
namespace {

using namespace test;

const char kPacket[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='urn:plumo:test-meta/'/>";

Bytes xmpId() { return cat({be(0xBE7ACFCB97A942E8ull, 8), be(0x9C71999491E3AFACull, 8)}); }
Bytes xmpBox() { return box("uuid", cat({xmpId(), text(kPacket)})); }
Bytes otherUuid() { return box("uuid", cat({be(0x0123456789ABCDEFull, 8), be(1, 8), Bytes(20, 1)})); }
Bytes brandBox() { return box("ftyp", text("isom")); }
Bytes movieBox() { return box("moov", box("mvhd", Bytes(100))); }
Bytes dataBox() { return box("mdat", Bytes(50)); }

TEST(XMPFile, FindsThePacketBeforeOrRightAfterTheMovie) {
  // A box declaring a 64 MiB payload, of which only its identifier is there.
  const Bytes huge = cat({be(8 + 16 + XMPFile::kMaxPacketBytes, 4), text("uuid"), xmpId()});
  const struct {
    const char* name;
    Bytes file;
    bool found;
    bool failed;
  } cases[] = {
      {"before the movie", cat({brandBox(), xmpBox(), movieBox(), dataBox()}), true, false},
      {"right after the movie", cat({brandBox(), movieBox(), xmpBox(), dataBox()}), true, false},
      {"after another uuid", cat({brandBox(), otherUuid(), xmpBox(), movieBox()}), true, false},
      {"behind the media data after the movie", cat({brandBox(), movieBox(), dataBox(), xmpBox()}), false,
       true},
      {"none at all", cat({brandBox(), dataBox()}), false, true},
      {"a largesize of 0", cat({brandBox(), be(1, 4), text("free"), be(0, 8), xmpBox()}), false, true},
  };
  for (const auto& c : cases) {
    MemoryISOStream stream(c.file);
    XMPFile file;
    EXPECT_EQ(file.parse(stream, int64_t(c.file.size()), -1), c.found) << c.name;
    EXPECT_EQ(file.failed(), c.failed) << c.name;
    if (c.found) {
      EXPECT_EQ(file.text(), kPacket) << c.name;
    }
  }
  // The oversized payload is passed over once it is all there.
  Bytes withHuge = cat({brandBox(), huge});
  withHuge.resize(withHuge.size() + XMPFile::kMaxPacketBytes, ' ');
  for (const Bytes& tail : {xmpBox(), movieBox()}) withHuge.insert(withHuge.end(), tail.begin(), tail.end());
  const int64_t hugeLength = int64_t(withHuge.size());
  MemoryISOStream stream(std::move(withHuge));
  XMPFile file;
  EXPECT_TRUE(file.parse(stream, hugeLength, -1));
  EXPECT_EQ(file.text(), kPacket);
}

TEST(XMPFile, RetriesUntilThePacketHasArrived) {
  const Bytes bytes = cat({brandBox(), otherUuid(), xmpBox(), movieBox()});
  MemoryISOStream stream(bytes);
  XMPFile file;
  size_t present = 0;
  for (; present <= bytes.size(); ++present) {
    stream.setPresent(present);
    if (file.parse(stream, int64_t(bytes.size()), -1)) break;
    ASSERT_FALSE(file.failed()) << present;
  }
  EXPECT_EQ(present, brandBox().size() + otherUuid().size() + xmpBox().size());
  EXPECT_EQ(file.text(), kPacket);
  file.reset();
  EXPECT_TRUE(file.text().empty());
  EXPECT_FALSE(file.found());
}

// exiftool writes its XMP packet into a movie that ffmpeg made (it puts the
// box right after the movie box); the packet found is the one exiftool reads
// back.
TEST(XMPFile, FindsThePacketExiftoolWrites) {
  const std::string path = base::test::scratchPath("xmp-exiftool.mp4");
  base::test::runToolLines(
      "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=5:duration=1 -c:v libx264 -preset ultrafast " +
      path + " && exiftool -q -overwrite_original '-XMP-dc:Title=Plumo packet' " + path);
  std::string written;
  for (const std::string& line : base::test::runToolLines("exiftool -b -XMP " + path)) written += line + "\n";
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  ASSERT_NE(written.find("Plumo packet"), std::string::npos) << "exiftool wrote its packet";
  MemoryISOStream stream(bytes);
  XMPFile file;
  ASSERT_TRUE(file.parse(stream, int64_t(bytes.size()), -1));
  EXPECT_FALSE(file.failed());
  // exiftool prints the packet's lines; the box holds them as written.
  std::string found(file.text());
  while (!found.empty() && (found.back() == '\n' || found.back() == '\0')) found.pop_back();
  while (!written.empty() && written.back() == '\n') written.pop_back();
  EXPECT_EQ(found, written);
}

}  // namespace
}  // namespace media
