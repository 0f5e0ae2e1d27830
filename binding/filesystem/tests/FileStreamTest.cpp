// The FileStream natives on a player's top level over files of a temporary
// container: the open modes, the block buffer, typed values in both byte
// orders against python3's struct, and the argument and stream errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "binding/filesystem/tests/FileStreamFixture.h"

namespace velmora {
namespace {

class FileStreamTest : public test::FileStreamTestWith<test::PlayerToplevelTest> {};

// The bytes python3's struct packs for each format and value text, in one
// run of python3.
std::vector<std::string> packed(const std::vector<std::pair<std::string, std::string>>& items) {
  std::string program = "import struct\n";
  for (const auto& [format, value] : items)
    program += "print(struct.pack('" + format + "', " + value + ").hex())\n";
  FILE* pipe = popen(("python3 -c \"" + program + "\"").c_str(), "r");
  std::vector<std::string> out;
  char line[64];
  while (pipe && fgets(line, sizeof line, pipe)) {
    std::string bytes;
    for (size_t i = 0; line[i] && line[i + 1] && line[i] != '\n'; i += 2)
      bytes += char(std::stoi(std::string(line + i, 2), nullptr, 16));
    out.push_back(bytes);
  }
  if (pipe) pclose(pipe);
  return out;
}

TEST_F(FileStreamTest, OpenModesTable) {
  run([&] {
    host.container.write("kept", "abcdef");
    // A null mode reads; an empty file has nothing available and ends at once.
    host.container.write("empty", "");
    FileStreamObject* s = newStream();
    s->open(fileAt("empty"), nullptr);
    EXPECT_EQ(s->bytesAvailable(), 0u);
    EXPECT_EQ(error([&] { s->readByte(); }).substr(0, 13), "EOFError 2030");
    EXPECT_EQ(error([&] { s->writeByte(1); }).substr(0, 12), "IOError 2029");

    // WRITE empties and refuses reads.
    s->open(fileAt("kept"), mode("write"));
    EXPECT_EQ(bytesOf("kept"), "");
    EXPECT_EQ(error([&] { s->readByte(); }).substr(0, 12), "IOError 2029");
    EXPECT_EQ(error([&] { s->bytesAvailable(); }).substr(0, 12), "IOError 2029");
    s->writeUTFBytes(str("abcdef"));
    s->close();
    EXPECT_EQ(bytesOf("kept"), "abcdef");

    // UPDATE keeps the bytes and starts at 0; a read then a write replaces
    // the second byte.
    s->open(fileAt("kept"), mode("update"));
    EXPECT_EQ(s->position(), 0.0);
    EXPECT_EQ(s->readUnsignedByte(), uint32_t('a'));
    s->writeByte('X');
    s->close();
    EXPECT_EQ(bytesOf("kept"), "aXcdef");

    // APPEND starts at the end and writes there even after the file grew.
    s->open(fileAt("kept"), mode("append"));
    EXPECT_EQ(s->position(), 6.0);
    services::test::TestContainer::writeAt(path("kept"), "abcdefgh");
    s->writeByte('!');
    EXPECT_EQ(error([&] { s->setPosition(0); }).substr(0, 28), "IllegalOperationError 2037: ");
    s->close();
    EXPECT_EQ(bytesOf("kept"), "abcdefgh!");

    // Modes that write make the missing folders.
    s->open(fileAt("a/b/c/new"), mode("write"));
    s->writeByte('z');
    s->close();
    EXPECT_EQ(bytesOf("a/b/c/new"), "z");

    EXPECT_EQ(error([&] { s->open(fileAt("kept"), mode("READ")); }).substr(0, 18), "ArgumentError 2004");
    EXPECT_EQ(error([&] { s->open(fileAt("missing"), mode("read")); }).substr(0, 12), "IOError 3003");
    EXPECT_EQ(s->stream(), nullptr) << "a failed open leaves no stream";
    EXPECT_EQ(error([&] { s->open(nullptr, mode("read")); }), "TypeError 2007: 2007:file||");
    host.nextPath.clear();
    EXPECT_EQ(
        error([&] { s->open(top->constructWithSignature(top->objectClass()), mode("read")); }).substr(0, 26),
        "IllegalOperationError 2037");
  });
}

TEST_F(FileStreamTest, TypedValuesInBothByteOrdersMatchStruct) {
  struct Case {
    const char* what;
    const char* format;  // struct's letter
    const char* value;   // as python3 reads it
    std::function<void(FileStreamObject*)> write;
    std::function<bool(FileStreamObject*)> readsBack;
  };
  const Case cases[] = {
      {"short", "h", "-2", [](auto* s) { s->writeShort(-2); }, [](auto* s) { return s->readShort() == -2; }},
      {"unsigned short", "H", "0xBEEF", [](auto* s) { s->writeShort(0xBEEF); },
       [](auto* s) { return s->readUnsignedShort() == 0xBEEFu; }},
      {"int", "i", "-123456789", [](auto* s) { s->writeInt(-123456789); },
       [](auto* s) { return s->readInt() == -123456789; }},
      {"unsigned int", "I", "0xDEADBEEF", [](auto* s) { s->writeUnsignedInt(0xDEADBEEFu); },
       [](auto* s) { return s->readUnsignedInt() == 0xDEADBEEFu; }},
      {"float", "f", "1.5", [](auto* s) { s->writeFloat(1.5); },
       [](auto* s) { return s->readFloat() == 1.5; }},
      {"double", "d", "-0.1", [](auto* s) { s->writeDouble(-0.1); },
       [](auto* s) { return s->readDouble() == -0.1; }},
      {"byte", "b", "-1", [](auto* s) { s->writeByte(-1); }, [](auto* s) { return s->readByte() == -1; }},
  };
  std::vector<std::pair<std::string, std::string>> items;
  for (const Case& c : cases) {
    for (const char* prefix : {">", "<"}) items.push_back({prefix + std::string(c.format), c.value});
  }
  const std::vector<std::string> expected = packed(items);
  ASSERT_EQ(expected.size(), items.size()) << "python3 packs every case";
  run([&] {
    FileStreamObject* s = newStream();
    size_t next = 0;
    for (const Case& c : cases) {
      for (const char* order : {"bigEndian", "littleEndian"}) {
        s->setEndian(str(order));
        s->open(fileAt("typed"), mode("write"));
        c.write(s);
        s->close();
        EXPECT_EQ(bytesOf("typed"), expected[next++]) << c.what << " " << order;
        s->open(fileAt("typed"), mode("read"));
        EXPECT_TRUE(c.readsBack(s)) << c.what << " " << order;
        EXPECT_EQ(s->bytesAvailable(), 0u);
      }
    }
    // Little-endian bytes read big-endian give the swapped value.
    s->setEndian(str("littleEndian"));
    s->open(fileAt("typed"), mode("write"));
    s->writeInt(0x11223344);
    s->setEndian(str("bigEndian"));
    s->open(fileAt("typed"), mode("read"));
    EXPECT_EQ(s->readInt(), 0x44332211);
  });
}

TEST_F(FileStreamTest, BlockBufferKeepsTheFileInStep) {
  run([&] {
    FileStreamObject* s = newStream();
    // 5000 bytes go past the buffer and come back after position 0.
    s->open(fileAt("big"), mode("update"));
    for (int i = 0; i < 5000; ++i) s->writeByte(i * 7);
    s->setPosition(0);
    EXPECT_EQ(s->bytesAvailable(), 5000u);
    bool same = true;
    for (int i = 0; i < 5000; ++i) same = same && s->readUnsignedByte() == uint32_t(uint8_t(i * 7));
    EXPECT_TRUE(same);
    // Beyond the end is accepted and has nothing available.
    // A move inside the cached block touches no file.
    s->setPosition(4096 + 10);
    s->readByte();
    const int before = host.counting.calls;
    s->setPosition(4096 + 900);
    EXPECT_EQ(s->readUnsignedByte(), uint32_t(uint8_t((4096 + 900) * 7)));
    s->setPosition(4096 + 2);
    EXPECT_EQ(s->readUnsignedByte(), uint32_t(uint8_t((4096 + 2) * 7)));
    EXPECT_EQ(host.counting.calls, before);
    s->setPosition(9000);
    EXPECT_EQ(s->bytesAvailable(), 0u);
    s->close();
    EXPECT_EQ(bytesOf("big").size(), 5000u);

    // A byte written is in the file after close; the flush message left in
    // the queue then does nothing.
    s->open(fileAt("one"), mode("write"));
    s->writeByte('q');
    s->close();
    serviceQueue();
    EXPECT_EQ(bytesOf("one"), "q");
    // Before close, the queue's servicing brings it to the file.
    s->open(fileAt("one"), mode("write"));
    s->writeByte('r');
    EXPECT_EQ(bytesOf("one"), "");
    serviceQueue();
    EXPECT_EQ(bytesOf("one"), "r");

    // Re-opening closes the previous stream quietly with its bytes written.
    s->open(fileAt("one"), mode("write"));
    s->writeUTFBytes(str("st"));
    s->open(fileAt("other"), mode("write"));
    EXPECT_EQ(bytesOf("one"), "st");

    // readBytes with length 0 reads everything available; truncate cuts at
    // the position.
    host.container.write("text", "0123456789");
    s->open(fileAt("text"), mode("update"));
    s->setPosition(4);
    s->truncate();
    s->setPosition(0);
    EXPECT_EQ(s->bytesAvailable(), 4u);
    EXPECT_EQ(test::text(s->readUTFBytes(4)), "0123");
    s->close();
    EXPECT_EQ(bytesOf("text"), "0123");
  });
}

// Byte-wise and block-sized writes across the 4096-byte boundaries land at
// the right offsets, and an APPEND position is always the file's end plus
// what is still buffered.
TEST_F(FileStreamTest, WritesAcrossBlockBoundaries) {
  const struct {
    const char* mode;
    size_t initial;  // bytes already in the file
    double start;    // position set before writing (UPDATE only)
    size_t count;
    bool bytewise;
  } cases[] = {
      {"update", 0, 0, 4096, true},     {"update", 5000, 10, 4097, true}, {"update", 100, 4095, 2, true},
      {"update", 9000, 3, 5000, false}, {"append", 10, 0, 5000, true},    {"append", 4090, 0, 4097, false},
      {"append", 4095, 0, 8193, true},
  };
  run([&] {
    FileStreamObject* s = newStream();
    for (const auto& c : cases) {
      std::string expected(c.initial, 'i');
      host.container.write("blocks", expected);
      s->open(fileAt("blocks"), mode(c.mode));
      size_t at = c.initial;
      if (std::string(c.mode) == "update") {
        s->setPosition(c.start);
        at = size_t(c.start);
      }
      std::string bytes;
      for (size_t i = 0; i < c.count; ++i) bytes += char('a' + i % 23);
      if (c.bytewise) {
        for (char b : bytes) s->writeByte(b);
      } else {
        s->writeUTFBytes(str(bytes.c_str()));
      }
      EXPECT_EQ(s->position(), double(at + c.count)) << c.mode << " " << c.initial << " " << c.count;
      s->close();
      if (expected.size() < at) expected.resize(at, '\0');
      expected.replace(at, std::min(c.count, expected.size() - at), bytes);
      EXPECT_EQ(bytesOf("blocks"), expected) << c.mode << " " << c.initial << " " << c.count;
    }
  });
}

// Script calls go through the player block's tables to the same natives.
TEST_F(FileStreamTest, ScriptCallsReachTheNatives) {
  run([&] {
    FileStreamObject* s = newStream();
    s->open(fileAt("called"), mode("write"));
    top->callMethodWithSignature(s->asAtom(), "writeInt", int32_t(0x01020304));
    top->callMethodWithSignature(s->asAtom(), "close");
    EXPECT_EQ(bytesOf("called"), std::string("\x01\x02\x03\x04", 4));
    s->open(fileAt("called"), mode("read"));
    EXPECT_EQ(top->callMethodWithSignature(s->asAtom(), "readUnsignedShort"), core->intToAtom(0x0102));
    EXPECT_EQ(
        error([&] { top->callMethodWithSignature(s->asAtom(), "writeByte", int32_t(1)); }).substr(0, 12),
        "IOError 2029");
  });
}

TEST_F(FileStreamTest, ShortenedElsewhereEndsTheRead) {
  run([&] {
    host.container.write("shrinks", std::string(100, 'x'));
    FileStreamObject* reader = newStream();
    reader->open(fileAt("shrinks"), mode("read"));
    EXPECT_EQ(reader->bytesAvailable(), 100u);
    FileStreamObject* writer = newStream();
    writer->open(fileAt("shrinks"), mode("write"));
    EXPECT_EQ(error([&] { reader->readInt(); }).substr(0, 13), "EOFError 2030");
  });
}

TEST_F(FileStreamTest, ArgumentAndStreamErrors) {
  run([&] {
    FileStreamObject* s = newStream();
    // The argument checks come before the stream check.
    EXPECT_EQ(error([&] { s->setPosition(-1); }).substr(0, 18), "ArgumentError 2006");
    EXPECT_EQ(error([&] { s->setPosition(NAN); }).substr(0, 18), "ArgumentError 2006");
    EXPECT_EQ(error([&] { s->setPosition(0); }).substr(0, 12), "IOError 2029");
    EXPECT_EQ(error([&] { s->setReadAhead(NAN); }).substr(0, 18), "ArgumentError 2006");
    EXPECT_EQ(s->readAhead(), INFINITY);
    s->setReadAhead(100.7);
    EXPECT_EQ(s->readAhead(), 100.0);
    s->setReadAhead(INFINITY);
    EXPECT_EQ(s->readAhead(), INFINITY);
    EXPECT_EQ(error([&] { s->setEndian(str("BIGENDIAN")); }), "ArgumentError 2008: 2008:type||");
    EXPECT_EQ(error([&] { s->setEndian(nullptr); }), "TypeError 2007: 2007:endian||");
    EXPECT_EQ(error([&] { s->setObjectEncoding(1); }), "ArgumentError 2008: 2008:objectEncoding||");
    EXPECT_EQ(test::text(s->endian()), "bigEndian");

    host.container.write("f", "abcd");
    s->open(fileAt("f"), mode("update"));
    EXPECT_EQ(error([&] { s->writeUTF(nullptr); }), "TypeError 2007: 2007:value||");
    EXPECT_EQ(error([&] { s->readMultiByte(1, nullptr); }), "TypeError 2007: 2007:charSet||");
    s->close();
    // After close every operation fails the checks.
    const std::function<void()> afterClose[] = {
        [&] { s->readByte(); },       [&] { s->writeByte(1); }, [&] { s->position(); },
        [&] { s->bytesAvailable(); }, [&] { s->truncate(); },   [&] { s->readUTF(); },
    };
    for (const auto& op : afterClose) EXPECT_EQ(error(op).substr(0, 12), "IOError 2029");
  });
}

}  // namespace
}  // namespace velmora
