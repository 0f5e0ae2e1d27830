// The platform stream's local roads: the embedded movie served in one call
// from its range, files read on the calling thread up to one block and by
// the reader thread above it (at most four blocks waiting), close releasing
// a blocked reader, and the file URL forms.
#include "player/url/PlatformTransfer.h"

#include "player/testsupport/FixtureMovies.h"
#include "player/url/tests/PlatformStreamFixture.h"

namespace net::test {
namespace {

// Loads app:, app-storage: and file: URLs through PlatformURLStream and checks what the fake host
// wrote in its journal. A test prepares files and roads first, then calls open, which passes the
// roads to the transfer, and then startLoad. Results of a load done inside the call can be checked
// at once. A load by the reader thread needs runUntilClosed, because its blocks wait as messages
// until the test's own thread handles them.
class PlatformTransferTest : public PlatformStreamTest {
 protected:
  // The journal's length, data and end lines.
  std::string notices() const {
    std::string out;
    for (const std::string& line : host.journal) {
      // rfind(prefix, 0) gives 0 when the line starts with the prefix, so a line is skipped only
      // if it matches none of the four kinds. A small file's load thus reads as "total 10; data
      // ...; complete", without the open notice.
      if (line.rfind("total", 0) && line.rfind("data", 0) && line != "complete" && line != "failed") continue;
      out += (out.empty() ? "" : "; ") + line;
    }
    return out;
  }
};

TEST_F(PlatformTransferTest, TheEmbeddedMovieIsOneBlockAtItsRangesStart) {
  const std::vector<uint8_t> bytes = player::test::applicationMovieBytes();
  const std::span<const uint8_t> movie = bytes;
  ASSERT_GT(movie.size(), 100u);
  // The road only views the bytes, so the vector must outlive the load.
  roads.embeddedMovie = movie;
  // The capitals show that the scheme and the name are matched without regard to case.
  PlatformURLStream* s = open("APP:/INITIALCONTENT");
  s->startLoad();
  // Inside the one call: open, the length, one block, complete.
  EXPECT_TRUE(s->closed());
  // The same address, not just equal content: the host is given the movie's own memory and no copy
  // is made.
  EXPECT_EQ(host.lastData, movie.data());
  EXPECT_EQ(host.delivered, int64_t(movie.size()));
  EXPECT_EQ(host.joined("total"), "total " + std::to_string(movie.size()));
  EXPECT_EQ(host.joined("data").find(';'), std::string::npos);  // one block
  EXPECT_TRUE(host.has("complete"));
  EXPECT_EQ(s->mostQueuedDataMessages(), 0);
}

// The same URL as the embedded movie's, but with no movie set it is looked up as a plain file in
// the application folder.
TEST_F(PlatformTransferTest, WithoutAnEmbeddedMovieInitialContentIsAnApplicationFile) {
  roads.applicationFolder = folder.string();
  writeFile("initialContent", 10);
  PlatformURLStream* s = open("app:/initialContent");
  s->startLoad();
  EXPECT_TRUE(host.has("total 10"));
  EXPECT_TRUE(host.has("complete"));
}

TEST_F(PlatformTransferTest, FilesUpToOneBlockAreReadInTheCallAndLargerOnesByTheReader) {
  const struct {
    size_t size;
    // Asks for reading in the call even above one block, as the second 65537 row does.
    bool synchronous;
    bool threaded;
    // The sizes of the data notices in order. A load in the call ends with an empty block, as in
    // {100, 0}, while the reader's load ends after its last bytes, as in {65536, 1}.
    std::vector<size_t> blocks;
  } cases[] = {
      {0, false, false, {0}},
      {100, false, false, {100, 0}},
      {65536, false, false, {65536, 0}},
      {65537, false, true, {65536, 1}},
      {65537, true, false, {65536, 1, 0}},
      {3 * 65536 + 5, false, true, {65536, 65536, 65536, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.synchronous ? " synchronous" : ""));
    // The rows share one host, so notices and counts left from the row before would be taken for
    // this one's.
    host.journal.clear();
    host.delivered = 0;
    const std::string path = writeFile("f" + std::to_string(c.size), c.size);
    URLStreamRequest request;
    request.synchronousFileRead = c.synchronous;
    PlatformURLStream* s = open("file://" + path, request);
    s->startLoad();
    // A threaded load is still open here however fast the reader is, because nothing has handled
    // its messages yet.
    EXPECT_EQ(s->closed(), !c.threaded);  // ended inside the call, or later
    runUntilClosed(*s);
    waitForWorker(*s);
    EXPECT_EQ(s->mostQueuedDataMessages() > 0, c.threaded);
    // The stream's notices: the length (none for an empty file), each
    // block as read, the end.
    std::string expected;
    if (c.size) expected += "total " + std::to_string(c.size) + "; ";
    size_t offset = 0;
    for (const size_t block : c.blocks) {
      expected += "data ";
      // Follows writeFile's repeating alphabet across blocks, up to the 16 bytes the journal
      // shows. For 65537 bytes the second block starts at offset 65536, and 65536 % 26 is 16, so
      // it must read "data q (1)"; a lost or swapped block would show another letter.
      for (size_t i = 0; i < std::min<size_t>(block, 16); ++i) expected += char('a' + (offset + i) % 26);
      expected += " (" + std::to_string(block) + "); ";
      offset += block;
    }
    expected += "complete";
    EXPECT_EQ(notices(), expected);
    EXPECT_EQ(host.delivered, int64_t(c.size));
  }
}

TEST_F(PlatformTransferTest, ASlowConsumerHasAtMostFourBlocksWaiting) {
  // Ten times the queue's limit and a short last block, so the reader has to stop and go on many
  // times.
  const size_t size = 40 * kFileBlockSize + 7;
  const std::string path = writeFile("big", size);
  PlatformURLStream* s = open("file://" + path);
  s->startLoad();
  // The main thread handles nothing yet: the reader stops at four blocks.
  ASSERT_TRUE(eventually([&] { return s->producerWaiting(); }));
  EXPECT_EQ(s->mostQueuedDataMessages(), PlatformURLStream::kQueuedDataLimit);
  runUntilClosed(*s);
  waitForWorker(*s);
  // The highest count is still the limit after the whole load, so the reader never ran ahead while
  // the queue was being emptied.
  EXPECT_EQ(s->mostQueuedDataMessages(), PlatformURLStream::kQueuedDataLimit);
  EXPECT_EQ(host.delivered, int64_t(size));
  EXPECT_TRUE(host.has("complete"));
}

TEST_F(PlatformTransferTest, ClosingWakesABlockedReaderForGood) {
  const std::string path = writeFile("big", 40 * kFileBlockSize);
  PlatformURLStream* s = open("file://" + path);
  s->startLoad();
  ASSERT_TRUE(eventually([&] { return s->producerWaiting(); }));
  // The reader is waiting for room that no one will make, so closing has to wake it; otherwise
  // waitForWorker would not succeed.
  s->closeStream();
  waitForWorker(*s);
  EXPECT_TRUE(s->aborted());
  // What the reader had posted goes with the closed target, undelivered.
  manager.processMessages(1000);
  EXPECT_EQ(host.delivered, 0);
  EXPECT_FALSE(host.has("complete"));
}

TEST_F(PlatformTransferTest, AFailedReadOnTheReaderFailsTheStreamWithMinus36) {
  const std::string path = writeFile("big", 5 * kFileBlockSize);
  // Reads 0 and 1 succeed and the third fails. The two blocks read before the failure still reach
  // the host ahead of the "failed" notice.
  files.failAfterReads = 2;
  PlatformURLStream* s = open("file://" + path);
  s->startLoad();
  runUntilClosed(*s);
  EXPECT_EQ(s->errorCode(), -36);
  EXPECT_TRUE(host.has("failed"));
  EXPECT_EQ(host.delivered, int64_t(2 * kFileBlockSize));
}

TEST_F(PlatformTransferTest, AFailedReadInTheCallFailsTheStream) {
  const std::string path = writeFile("small", 10);
  // Even the first read fails. The file is below one block, so the failure shows inside startLoad
  // and no messages need handling.
  files.failAfterReads = 0;
  PlatformURLStream* s = open("file://" + path);
  s->startLoad();
  EXPECT_TRUE(s->closed());
  EXPECT_TRUE(host.has("failed"));
  EXPECT_FALSE(host.has("complete"));
}

TEST_F(PlatformTransferTest, FileUrlFormsReachTheSamePath) {
  const std::string path = writeFile("same", 3);
  ASSERT_EQ(path[0], '/');
  // "file://a/b": the manager reads "a" as a host; the retry as "file:///a/b" finds it.
  const std::string forms[] = {"file://localhost" + path, "file://" + path, "file://" + path.substr(1),
                               "FILE://LOCALHOST" + path};
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    EXPECT_EQ(findFileOfUrl(files, form.c_str()), path);
  }
  // A path that names no file gives an empty text, not the path that was tried.
  EXPECT_EQ(findFileOfUrl(files, ("file://" + path + "-missing").c_str()), "");
}

TEST_F(PlatformTransferTest, MissingFilesAndOverlongPathsFailCleanly) {
  const std::string overlong = "file://" + folder.string() + "/" + std::string(PATH_MAX + 10, 'x');
  for (const std::string& url : {"file://" + folder.string() + "/none", overlong}) {
    host.journal.clear();
    PlatformURLStream* s = open(url);
    s->startLoad();
    EXPECT_TRUE(s->closed());
    // The failure is the only notice: no length or data is announced for a file that cannot be
    // opened.
    EXPECT_EQ(notices(), "failed");
  }
}

// The file outside really exists next to both folders, so a climb out of "app" would find it and
// complete. "%2e%2e" is ".." once decoded, so the rule has to hold for the decoded path too. The
// "none" row is the ordinary failure inside the folder.
TEST_F(PlatformTransferTest, ApplicationFilesStayInsideTheirFolder) {
  roads.applicationFolder = (folder / "app").string();
  roads.storageFolder = (folder / "store").string();
  std::filesystem::create_directories(folder / "app" / "sub");
  std::filesystem::create_directories(folder / "store");
  { std::ofstream(folder / "app" / "sub" / "m.swf") << "movie"; }
  { std::ofstream(folder / "store" / "s.txt") << "kept"; }
  { std::ofstream(folder / "secret") << "no"; }
  const struct {
    const char* url;
    bool served;
  } cases[] = {
      {"app:/sub/m.swf", true},      {"app-storage:/s.txt", true}, {"app:/sub/../../secret", false},
      {"app:/%2e%2e/secret", false}, {"app:/sub/none", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    host.journal.clear();
    PlatformURLStream* s = open(c.url);
    s->startLoad();
    EXPECT_EQ(host.has("complete"), c.served);
    EXPECT_EQ(host.has("failed"), !c.served);
  }
}

}  // namespace
}  // namespace net::test
