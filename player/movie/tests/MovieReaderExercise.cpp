// The random-read round: operations, positions and lengths are drawn from
// the front of the input, edge values (negative, near 2^31, the buffer's
// size) weighted up, and every answer is checked against the buffer.
#include "player/movie/tests/MovieReaderExercise.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/UnicodeUtils.h"
#include "player/movie/SParser.h"
#include "player/util/Id3TextReader.h"

namespace player::test {
namespace {

// Failure that a fuzzer and a test both see: abort with a line.
void require(bool ok, const char* what) {
  // Returning on success keeps each check to one line at the call; a failure ends the whole
  // process, so no later step runs on a reader that broke its promise.
  if (ok) return;
  fprintf(stderr, "movie reader round: %s\n", what);
  abort();
}

// The operation stream: bytes from the input, zeros once it is used up.
class Choices {
 public:
  // Keeps a pointer to the input and copies nothing, so the input must outlive this object. The
  // readers parse these same bytes.
  Choices(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  // True from the start for an empty input, so neither loop below takes a step.
  bool done() const { return m_next >= m_size; }
  uint32_t byte() { return m_next < m_size ? m_data[m_next++] : 0; }
  uint32_t word() { return byte() | byte() << 8 | byte() << 16 | byte() << 24; }
  // A position or length near the interesting edges.
  int32_t position(size_t size) {
    // Drawn before the switch, so each position uses up at least two bytes, even where the case
    // ignores this one. Once the input has run out both draws are 0 and the answer is position 0.
    const int32_t small = int32_t(byte() % 16);
    switch (byte() % 7) {
      case 0:
        // Up to seven past the end: a size of 10 gives 0 to 17.
        return int32_t(byte() % (size + 8));
      case 1:
        return -1 - small;
      case 2:
        return INT32_MAX - small;
      case 3:
        return INT32_MIN + small;
      case 4:
        return int32_t(word());
      case 5:
        // Goes below zero when the buffer is shorter than the step back: size 3 with small 15
        // gives -12.
        return int32_t(size) - small;
      default:
        return int32_t(size);
    }
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_next = 0;
};

// The end itself counts as inside, so a pointer one past the last byte passes here. The memchr
// checks that follow catch such a string, as they then search zero bytes and find no NUL.
bool insideBuffer(const char* text, const uint8_t* data, size_t size) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  return p >= data && p <= data + size;
}

void exerciseParser(const uint8_t* data, size_t size, Choices& choices) {
  const std::span<const uint8_t> buffer(data, size);
  SParser reader;
  // The bounds are as wild as any other position: negative, reversed or far past the buffer. The
  // reader has to cope with them in every operation that follows.
  reader.attach(buffer, choices.position(size), choices.position(size));
  SoundInfo info{};
  SRECT rect;
  MATRIX matrix;
  ColorTransform transform;
  SRGB colour;
  RasterColor wide;
  // The input is tested only between steps; a step that runs out halfway finishes on zeros.
  for (int32_t step = 0; step < 64 && !choices.done(); ++step) {
    const bool flag = choices.byte() & 1;
    switch (choices.byte() % 20) {
      case 0: {
        // Half the draws announce the real size; the others may announce fewer or more bytes than
        // the buffer holds.
        const int32_t available = choices.byte() & 1 ? int32_t(size) : choices.position(size);
        const int32_t code = reader.readTagHeader(available);
        // Negative answers are the ones that carry no tag. A tag code has ten bits, so 1023 is the
        // largest.
        require(code >= -2 && code < 1024, "tag code range");
        if (code >= 0) {
          // Compared as 64-bit signed values, so a negative count stays negative. With 40 bytes
          // announced over a buffer of 25, the tag must end by 25.
          require(reader.tagEnd() <= std::min<int64_t>(available, size),
                  "a tag lies within the bytes present");
          require(reader.position() >= 0 && reader.position() <= reader.tagEnd(),
                  "the body starts inside the tag");
        }
        break;
      }
      case 1:
        reader.getByte();
        break;
      case 2:
        reader.getWord();
        break;
      case 3:
        reader.getDWord();
        break;
      case 4:
        reader.readColor(&colour, flag);
        break;
      case 5:
        reader.readColor16(&wide, flag);
        break;
      case 6:
        reader.readEncodedU32();
        break;
      case 7: {
        const char* text = reader.readStringBounded();
        if (text) {
          require(insideBuffer(text, data, size), "a string points into the buffer");
          const auto* p = reinterpret_cast<const uint8_t*>(text);
          require(memchr(p, 0, data + size - p) != nullptr, "a string ends inside the buffer");
        }
        break;
      }
      case 8: {
        // Noted before the read, since the read itself can raise the error.
        const bool wasClean = !reader.hasError();
        const char* text = reader.readString();
        if (text) require(insideBuffer(text, data, size), "a guarded string points into the buffer");
        // The NUL is demanded only if no error was set before or after the read; with an error,
        // only the start of the string is checked.
        if (text && wasClean && !reader.hasError()) {
          const auto* p = reinterpret_cast<const uint8_t*>(text);
          require(memchr(p, 0, data + size - p) != nullptr, "a clean guarded string ends inside the buffer");
        }
        break;
      }
      case 9:
        reader.skipString(flag);
        break;
      case 10:
        reader.readSoundInfo(flag ? &info : nullptr);
        break;
      case 11:
        reader.checkOffsetTable(uint16_t(choices.word()), int32_t(choices.byte()));
        break;
      case 12:
        // Widths run from -3 to 32, which takes in negative and zero counts as well as a full
        // word.
        reader.readBits(int32_t(choices.byte() % 36) - 3);
        break;
      case 13:
        reader.readSignedBits(int32_t(choices.byte() % 36) - 3);
        break;
      case 14:
        // Resetting only half the time lets alignBits also meet whatever bit state the earlier
        // steps left.
        if (flag) reader.resetBits();
        reader.alignBits();
        break;
      case 15:
        reader.readRect(&rect);
        break;
      case 16:
        flag ? reader.readMatrixChecked(&matrix) : reader.readMatrix(&matrix);
        break;
      case 17:
        if (choices.byte() & 1) {
          reader.readColorTransformChecked(&transform, flag);
        } else {
          reader.readColorTransform(&transform, flag);
        }
        break;
      case 18:
        reader.setPosition(choices.position(size));
        break;
      default:
        // Only 19 lands here: the reader is attached again in mid-round, with its old state still
        // in place.
        reader.attach(buffer, choices.position(size), choices.position(size));
        break;
    }
  }
}

void exerciseId3(const uint8_t* data, size_t size, Choices& choices) {
  Id3TextReader reader(std::span<const uint8_t>(data, size));
  std::vector<uint8_t> bytes;
  for (int32_t step = 0; step < 64 && !choices.done(); ++step) {
    const bool flag = choices.byte() & 1;
    switch (choices.byte() % 6) {
      case 0: {
        // From -2 to 253, so negative and zero counts turn up too.
        const int32_t n = int32_t(choices.byte()) - 2;
        // Sized to exactly n bytes, so a store past the count leaves the allocation, where
        // AddressSanitizer sees it.
        bytes.assign(std::max(n, 0), 0);
        const int32_t read = reader.readBytes(n, flag ? bytes.data() : nullptr, choices.byte() & 1);
        require(read >= 0 && read <= std::max(n, 0), "readBytes stores at most n bytes");
        break;
      }
      case 1:
        reader.readSyncsafe(int32_t(choices.byte() % 8) - 1);
        break;
      case 2:
        reader.readBigEndian(int32_t(choices.byte() % 8) - 1, flag);
        break;
      case 3:
        reader.skipUnsyncByte();
        break;
      case 4:
        reader.setPosition(choices.position(size));
        break;
      default: {
        // The + 1 lets the range start at the very end and keeps the divisor above zero for an
        // empty buffer. With size 10 and from 4, the end falls in 4 to 10.
        const size_t from = choices.word() % (size + 1);
        const size_t to = from + choices.word() % (size - from + 1);
        const size_t units = (to - from) / 2;
        // Three bytes hold any single UTF-16 unit, and a surrogate pair needs four for its two
        // units, so three a unit plus the NUL is enough. Without the flag the room is anything
        // from 0 to that amount: two units give 0 to 7.
        const size_t capacity = flag ? units * 3 + 1 : choices.byte() % (units * 3 + 2);
        std::vector<uint8_t> out(capacity);
        const uint8_t* stop = reader.utf16ToUtf8(out, data + from, data + to);
        require(stop >= data + from && stop <= data + to, "the converter stops inside its input");
        // With no room there is no NUL to look for, so the text checks are skipped.
        if (capacity == 0) break;
        const auto* nul = static_cast<const uint8_t*>(memchr(out.data(), 0, capacity));
        require(nul != nullptr, "the converter writes its NUL");
        require(base::countUtf8Units(out.data(), int32_t(nul - out.data()), true).valid, "valid UTF-8");
        if (flag) {
          // With room for three bytes a unit it stops only at the end or a zero unit.
          const bool afterZeroUnit = stop >= data + from + 2 && stop[-2] == 0 && stop[-1] == 0;
          // The + 1 forgives an odd last byte, which is half a unit: for five input bytes,
          // stopping after four is complete.
          require(stop + 1 >= data + to || afterZeroUnit, "room enough for every unit");
        }
        break;
      }
    }
  }
}

}  // namespace

void exerciseMovieReaders(const uint8_t* data, size_t size) {
  Choices choices(data, size);
  // Both rounds draw from one stream, so the ID3 round starts on the bytes this one left and does
  // nothing if there are none. Swapping the calls would change what a saved input replays.
  exerciseParser(data, size, choices);
  exerciseId3(data, size, choices);
}

}  // namespace player::test
