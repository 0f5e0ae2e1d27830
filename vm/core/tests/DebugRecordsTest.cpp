// The debugger's state and the debug records of a block: the file list, the
// source-file lookup by name, lines and methods of a source file (also past
// the first four words of line flags), records that outlive a collection,
// and the queries that answer 0.
#include <gtest/gtest.h>

#include "vm/core/debug/DebugRecords.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/runtime/Platform.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/DebuggerCore.h"

namespace velmora::test {
namespace {

class DebugRecordsTest : public CoreTest {
 protected:
  DebugRecordsTest() { mode = gc::kGCModeFull; }
  void SetUp() override {
    CoreTest::SetUp();
    delete core;
    core = new DebuggerCore(gc);
    const int64_t before = timeMillis();
    core->initBuiltinPool(1);
    debugger = core->debugger();
    ASSERT_NE(debugger, nullptr);
    EXPECT_GE(debugger->startTime(), before);
    EXPECT_LE(debugger->startTime(), timeMillis());
  }
  // Stand-ins for methods: the records only hold them.
  static MethodInfo* method(uintptr_t n) { return reinterpret_cast<MethodInfo*>(n * 8); }

  Debugger* debugger = nullptr;
};

TEST_F(DebugRecordsTest, ADebuggerStartsWithNoFilesAndItsCursorsAtMinusOne) {
  EXPECT_EQ(debugger->core(), core);
  EXPECT_EQ(debugger->abcFileCount(), 0u);
  EXPECT_EQ(debugger->cursorLine(), -1);
  EXPECT_EQ(debugger->cursorFile(), -1);
}

TEST_F(DebugRecordsTest, SourceFilesAreFoundByAnEqualNameAndKeepTheirLinesAndMethods) {
  auto* abc = new (gc) AbcFile(core);
  debugger->addAbcFile(abc);
  for (const char* name : {"Main.as", "util/Text.as"})
    abc->addSourceFile(new (gc) SourceFile(core, own(name)));
  ASSERT_EQ(debugger->abcFileCount(), 1u);
  EXPECT_EQ(debugger->abcFileAt(0), abc);
  EXPECT_EQ(abc->sourceFileCount(), 2u);
  EXPECT_EQ(abc->sourceFile(own("Other.as")), nullptr);

  // Lines on both sides of the first 128 flags; a method is listed once.
  const struct {
    uintptr_t method;
    uint32_t line;
  } lines[] = {{1, 0}, {1, 5}, {2, 127}, {1, 128}, {3, 4000}, {2, 6}};
  SourceFile* file = abc->sourceFile(own("util/Text.as"));  // a new string, equal text
  ASSERT_NE(file, nullptr);
  for (const auto& l : lines) file->addLine(method(l.method), l.line);
  gc->collect(false);

  file = debugger->abcFileAt(0)->sourceFile(own("util/Text.as"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Utf8StringCopy(file->name()).c_str(), std::string("util/Text.as"));
  ASSERT_EQ(file->methodCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(file->methodAt(i), method(i + 1));
  for (const auto& l : lines) EXPECT_TRUE(file->hasLine(l.line)) << l.line;
  for (uint32_t line : {1u, 126u, 129u, 3999u, 4001u}) EXPECT_FALSE(file->hasLine(line)) << line;
  EXPECT_EQ(abc->sourceFile(own("Main.as"))->methodCount(), 0u);
}

TEST_F(DebugRecordsTest, TheQueriesOfTheRecordsAnswerZero) {
  auto* abc = new (gc) AbcFile(core);
  auto* file = new (gc) SourceFile(core, own("Main.as"));
  abc->addSourceFile(file);
  file->addLine(method(1), 10);
  EXPECT_EQ(abc->fileTotal(), 0);
  EXPECT_EQ(abc->fileByIndex(0), nullptr);
  EXPECT_EQ(abc->blockLength(), 0);
  EXPECT_EQ(file->methodTotal(), 0);
  EXPECT_EQ(file->methodByIndex(0), nullptr);
  EXPECT_EQ(file->lineTotal(), 0);
  EXPECT_EQ(file->firstLine(), 0);
  EXPECT_EQ(file->lastLine(), 0);
  EXPECT_FALSE(file->isLineOfCode(10));
}

}  // namespace
}  // namespace velmora::test
