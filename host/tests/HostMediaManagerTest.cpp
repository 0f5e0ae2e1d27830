// This host's album saves on a player core: a saved BitmapData is one
// "complete" after the call and a file djpeg reads with the picture's size
// and colour, the next save takes the next free name and no file is
// replaced; a folder that cannot be made and free memory below one copy of
// the pixels each give one "error" #2038 and leave no file.
#include "host/assembly/HostMediaManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "binding/media/tests/CameraRollFixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The album and the free memory the operations' manager is made with.
struct AlbumSettings {
  std::string folder;
  uint64_t freeBytes = uint64_t{1} << 40;
};
AlbumSettings album;

struct AlbumOperations : test::FirstArgumentErrors {
  std::unique_ptr<MediaManager> createMediaManager(PlayerAvmCore& core) override {
    return std::make_unique<host::HostMediaManager>(core.parts().player, album.folder,
                                                    [] { return std::optional<uint64_t>(album.freeBytes); });
  }
};

class HostMediaManagerTest : public test::CameraRollTestWith<AlbumOperations> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plumo-album-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    album = {(scratch / "Pictures").string()};
    CameraRollTestWith::SetUp();
  }
  void TearDown() override {
    CameraRollTestWith::TearDown();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }
  // Drains the queue until an outcome came (the worker writes the file).
  void awaitOutcome(size_t count) {
    for (int i = 0; i < 1000 && events.size() < count; ++i) {
      serviceMessages();
      if (events.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(events.size(), count);
  }
  // The picture djpeg reads from the file, as "<width>x<height>" and the
  // first pixel's colour.
  std::string djpeg(const fs::path& file) {
    const std::string out = (scratch / "out.ppm").string();
    if (std::system(("djpeg -pnm '" + file.string() + "' > '" + out + "'").c_str()) != 0) return "unreadable";
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    char colour[16];
    std::snprintf(colour, sizeof colour, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return magic + " " + std::to_string(width) + "x" + std::to_string(height) + " " + colour;
  }

  fs::path scratch;
};

TEST_F(HostMediaManagerTest, SavesOneFileAnEventEachWithTheNextFreeName) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    EXPECT_TRUE(supported());
    CameraRollObject* camera = pin(roll());
    camera->addBitmapData(bitmap(40, 24, 0xFF204080));
    EXPECT_TRUE(events.empty()) << "never during the call";
    awaitOutcome(1);
    EXPECT_EQ(events[0], "complete");
    const fs::path first = fs::path(album.folder) / "picture-0001.jpg";
    ASSERT_TRUE(fs::exists(first));
    const std::string seen = djpeg(first);
    EXPECT_EQ(seen.substr(0, 8), "P6 40x24") << seen;
    // JPEG keeps a flat colour within a step or two.
    const uint32_t colour = std::stoul(seen.substr(9), nullptr, 16);
    EXPECT_LE(std::abs(int(colour >> 16) - 0x20), 3) << seen;
    EXPECT_LE(std::abs(int((colour >> 8) & 0xff) - 0x40), 3) << seen;
    EXPECT_LE(std::abs(int(colour & 0xff) - 0x80), 3) << seen;

    // The second name is taken by another file: it stays, the save goes on.
    const fs::path second = fs::path(album.folder) / "picture-0002.jpg";
    std::ofstream(second) << "kept";
    camera->addBitmapData(bitmap(8, 8, 0xFFFFFFFF));
    awaitOutcome(2);
    EXPECT_EQ(events[1], "complete");
    std::ifstream kept(second);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    EXPECT_EQ(djpeg(fs::path(album.folder) / "picture-0003.jpg").substr(0, 6), "P6 8x8");
  });
}

TEST_F(HostMediaManagerTest, AFailedAlbumAndTooLittleMemoryEachGiveOneError) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    CameraRollObject* camera = pin(roll());
    // 10 x 10 pixels: one copy is 400 bytes.
    album.freeBytes = 399;
    camera->addBitmapData(bitmap(10, 10, 0xFF000000));
    awaitOutcome(1);
    EXPECT_EQ(events[0], "error:2038");
    EXPECT_FALSE(fs::exists(album.folder)) << "nothing written";
    album.freeBytes = 400;
    camera->addBitmapData(bitmap(10, 10, 0xFF000000));
    awaitOutcome(2);
    EXPECT_EQ(events[1], "complete");

    // The album folder's place is a file: the folder cannot be made.
    fs::remove_all(album.folder);
    std::ofstream(album.folder) << "not a folder";
    camera->addBitmapData(bitmap(10, 10, 0xFF000000));
    awaitOutcome(3);
    EXPECT_EQ(events[2], "error:2038");
    serviceMessages();
    EXPECT_EQ(events.size(), 3u) << "one outcome a save";
  });
}

}  // namespace
}  // namespace velmora
