// The parser's debug records: a stub block whose descriptor carries a
// debug-information table fills the debugger's AbcFile (source files by
// name, their methods once each, their lines) and the pool's per-method
// records with their register names; a body read while a debugger exists
// gets a record of its own; without a debugger nothing is made; a table
// naming a string the pool does not have is refused.
#include "vm/abc/tests/AbcParserFixture.h"

#include <deque>
#include <utility>
#include <vector>

#include "vm/core/debug/DebugRecords.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/tests/DebuggerCore.h"

namespace velmora::test {
namespace {

// Four methods, the last with a body; strings 1 "Main.as", 2 "util/Text.as",
// 3 "i", 4 "count". Method 1 has three registers, two of them named.
struct DebugBlock {
  static constexpr uint32_t kMethods = 4, kStrings = 5, kPlain = 3;

  DebugBlock() : compiled(writeBlock(), kMethods, 0, {0, 1, 2}) {
    table[0] = {0, 1, 1, nullptr, 3, linesOf0};
    table[1] = {3, 2, 2, namesOf1, 3, linesOf1};
    table[2] = {0, 0, 1, nullptr, 2, linesOf2};
    table[3] = {2, 0, 0, namesOf3, 1, linesOf3};  // no source file: its lines go nowhere
    compiled.descriptor.debugInfo = table;
  }
  // The table points into the block's own arrays.
  DebugBlock(const DebugBlock&) = delete;
  DebugBlock& operator=(const DebugBlock&) = delete;
  static std::vector<uint8_t> writeBlock() {
    AbcWriter w;
    for (const char* s : {"Main.as", "util/Text.as", "i", "count"}) w.string(s);
    for (uint32_t i = 0; i < kMethods; ++i) w.method();
    w.body({.method = kPlain, .localCount = 2, .initScope = 1, .maxScope = 4, .codeLength = 3});
    return w.write();
  }

  uint32_t linesOf0[3] = {1, 5, 127};
  uint32_t linesOf1[3] = {128, 4000, 128};
  uint32_t linesOf2[2] = {128, 2};
  uint32_t linesOf3[1] = {9};
  uint32_t namesOf1[3] = {0, 3, 4};
  uint32_t namesOf3[2] = {0, 0};
  AotDebugInfo table[kMethods] = {};
  CompiledBlock compiled;
};

// The blocks a parser fixture mixes in; they outlive the core: interned
// strings may point into their bytes.
struct DebugBlocks {
  DebugBlock& newBlock() { return debugBlocks.emplace_back(); }
  std::deque<DebugBlock> debugBlocks;
};

class DebugBlockTest : public ParserTest, public DebugBlocks {};

class ParserDebugInfoTest : public ParserTest, public DebugBlocks {
 protected:
  ParserDebugInfoTest() { mode = gc::kGCModeFull; }
  // The same test core, made with a debugger.
  void SetUp() override {
    ParserTest::SetUp();
    runtime.toplevelRoot.reset();
    delete core;
    auto* debuggerCore = new DebuggerCore(gc);
    core = debuggerCore;
    debuggerCore->debuggerToMake = makeDebugger();
    core->setConsoleStream(&console);
    core->initBuiltinPool(1);
    toplevel = core->createToplevel(nullptr);
    runtime.toplevelRoot.emplace(gc, &toplevel, sizeof toplevel);
  }

  // The debugger the core is made with (null: an inert one).
  virtual Debugger* makeDebugger() { return nullptr; }

  PoolObject* parseStub(DebugBlock& block) {
    core->setStubDescriptor(&block.compiled.descriptor);
    PoolObject* pool = nullptr;
    EXPECT_EQ(parse(block.compiled.stub(), nullptr, &pool), 0) << lastError;
    return pool;
  }
};

// A debugger that notes each new pool with its buffer.
class PoolNotices : public Debugger {
 public:
  using Debugger::Debugger;
  void newPool(PoolObject* pool, ScriptBufferImpl* buffer) override { notices.emplace_back(pool, buffer); }
  std::vector<std::pair<PoolObject*, ScriptBufferImpl*>> notices;
};

class PoolNoticeTest : public ParserDebugInfoTest {
 protected:
  Debugger* makeDebugger() override { return notices = new (gc) PoolNotices(core); }
  PoolNotices* notices = nullptr;
};

// The debugger hears of a block parsed through its binding and of one
// loaded as a movie's, each with the buffer over its bytes.
TEST_F(PoolNoticeTest, TheDebuggerHearsOfEveryParsedBlockWithItsBuffer) {
  DebugBlock& stored = newBlock();
  AotBinding binding = aotBindingMake(core, &stored.compiled.descriptor, DebugBlock::kMethods, 0);
  PoolObject* storedPool = nullptr;
  EXPECT_EQ(thrown([&] { storedPool = aotBindingParseStored(binding, nullptr); }), "");
  aotBindingRelease(binding);
  ASSERT_NE(storedPool, nullptr);
  ASSERT_EQ(notices->notices.size(), 1u);
  EXPECT_EQ(notices->notices[0].first, storedPool);
  EXPECT_EQ(notices->notices[0].second->data(), stored.compiled.bytes.data());

  DebugBlock& movie = newBlock();
  core->setStubDescriptor(&movie.compiled.descriptor);
  const std::vector<uint8_t>& stub = blocks.emplace_back(movie.compiled.stub());
  auto* buffer = new (gc) ReadOnlyScriptBufferImpl(stub.data(), stub.size());
  PoolObject* moviePool = nullptr;
  EXPECT_EQ(thrown([&] { moviePool = parseActionBlock(core, buffer, toplevel, nullptr, nullptr, 1); }), "");
  ASSERT_NE(moviePool, nullptr);
  ASSERT_EQ(notices->notices.size(), 2u);
  EXPECT_EQ(notices->notices[1], std::make_pair(moviePool, static_cast<ScriptBufferImpl*>(buffer)));
}

TEST_F(ParserDebugInfoTest, TheTableFillsTheFilesTheirMethodsAndLinesAndTheRegisterNames) {
  DebugBlock& block = newBlock();
  PoolObject* pool = parseStub(block);
  ASSERT_NE(pool, nullptr);
  gc->collect(false);

  Debugger* debugger = core->debugger();
  ASSERT_EQ(debugger->abcFileCount(), 1u);
  AbcFile* abc = debugger->abcFileAt(0);
  ASSERT_EQ(abc->sourceFileCount(), 2u);
  const struct {
    const char* name;
    std::vector<uint32_t> methods, lines, notLines;
  } files[] = {
      {"Main.as", {0, 2}, {1, 2, 5, 127, 128}, {0, 3, 126, 129, 9}},
      {"util/Text.as", {1}, {128, 4000}, {127, 129, 3999, 4001, 9}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    SourceFile* file = abc->sourceFile(own(f.name));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->methodCount(), f.methods.size());
    for (uint32_t i = 0; i < f.methods.size(); ++i) EXPECT_EQ(file->methodAt(i), pool->methods[f.methods[i]]);
    for (uint32_t line : f.lines) EXPECT_TRUE(file->hasLine(line)) << line;
    for (uint32_t line : f.notLines) EXPECT_FALSE(file->hasLine(line)) << line;
  }

  // Every method's record comes from the table (the body's own included).
  ASSERT_EQ(pool->debuggerRecords.length(), DebugBlock::kMethods);
  for (uint32_t i = 0; i < DebugBlock::kMethods; ++i) {
    MethodDebugRecord* record = pool->debuggerRecords[i];
    ASSERT_NE(record, nullptr) << i;
    EXPECT_EQ(record->file(), abc);
    EXPECT_EQ(record->codeLength(), -1);
    EXPECT_EQ(record->registerCount(), block.table[i].localNameCount);
    EXPECT_EQ(record->scopeDepthSpan(), int32_t(block.table[i].scopeDepthSpan));
  }
  MethodDebugRecord* record = pool->debuggerRecords[1];
  EXPECT_EQ(record->registerName(0), core->undefinedString());
  EXPECT_EQ(text(record->registerName(1)), "i");
  EXPECT_EQ(text(record->registerName(2)), "count");
  EXPECT_EQ(pool->debuggerRecords[3]->registerName(1), core->undefinedString());

  // A register keeps its first name; indexes outside the record and a
  // method without a record change nothing.
  MethodInfo* method = pool->methods[1];
  method->setRegisterName(1, own("other"));
  method->setRegisterName(0, own("first"));
  method->setRegisterName(-1, own("x"));
  method->setRegisterName(3, own("x"));
  EXPECT_EQ(text(record->registerName(1)), "i");
  EXPECT_EQ(text(record->registerName(0)), "first");
  EXPECT_TRUE(record->registerName(0)->isInterned());
}

TEST_F(ParserDebugInfoTest, ABodyReadWithADebuggerGetsItsRecord) {
  DebugBlock& block = newBlock();
  AotBinding binding = movieBinding(block.compiled);
  PoolObject* pool = nullptr;
  ASSERT_EQ(parse(block.compiled.bytes, &binding, &pool), 0) << lastError;
  aotBindingRelease(binding);
  ASSERT_EQ(pool->debuggerRecords.length(), DebugBlock::kMethods);
  for (uint32_t i = 0; i < DebugBlock::kPlain; ++i) EXPECT_EQ(pool->debuggerRecords[i], nullptr) << i;
  MethodDebugRecord* record = pool->debuggerRecords[DebugBlock::kPlain];
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->file(), nullptr);
  EXPECT_EQ(record->codeLength(), 3);
  EXPECT_EQ(record->registerCount(), 2u);
  EXPECT_EQ(record->scopeDepthSpan(), 3);
  EXPECT_EQ(record->registerName(1), core->undefinedString());
  EXPECT_EQ(core->debugger()->abcFileCount(), 0u);
}

// Tables that name a string the pool does not have.
const struct SpoiltTable {
  const char* what;
  void (*spoil)(DebugBlock&);
} kSpoiltTables[] = {
    {"source file name", [](DebugBlock& b) { b.table[2].sourceFileName = DebugBlock::kStrings; }},
    {"register name", [](DebugBlock& b) { b.namesOf1[2] = DebugBlock::kStrings; }},
};

TEST_F(ParserDebugInfoTest, AStringIndexOutsideThePoolIsRefused) {
  for (const SpoiltTable& c : kSpoiltTables) {
    SCOPED_TRACE(c.what);
    DebugBlock& block = newBlock();
    c.spoil(block);
    core->setStubDescriptor(&block.compiled.descriptor);
    EXPECT_EQ(parse(block.compiled.stub(), nullptr), 1032);
    EXPECT_NE(console.out.find("Error #1032: Cpool index 5 is out of range 5."), std::string::npos);
    EXPECT_EQ(core->debugger()->abcFileCount(), 0u);
  }
}

// The same parses under a collection stress of its own, whatever the
// environment sets: with this interval and seed a collection once fell
// inside the before-sweep hook of the refused parses' clean-up and left a
// string buffer to be freed twice in the next parse.
class StressedParserDebugInfoTest : public ParserDebugInfoTest {
 protected:
  StressedParserDebugInfoTest() {
    config.gcStressInterval = 16;
    config.gcStressSeed = 5;
  }
};

TEST_F(StressedParserDebugInfoTest, RefusedTablesLeaveTheHeapSoundForTheParsesAfterThem) {
  for (const SpoiltTable& c : kSpoiltTables) {
    SCOPED_TRACE(c.what);
    DebugBlock& block = newBlock();
    c.spoil(block);
    core->setStubDescriptor(&block.compiled.descriptor);
    EXPECT_EQ(parse(block.compiled.stub(), nullptr), 1032);
  }
  for (uint32_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    PoolObject* pool = parseStub(newBlock());
    ASSERT_NE(pool, nullptr);
    gc->collect(false);
    ASSERT_EQ(core->debugger()->abcFileCount(), n);
    AbcFile* abc = core->debugger()->abcFileAt(n - 1);
    EXPECT_EQ(abc->sourceFileCount(), 2u);
    EXPECT_NE(abc->sourceFile(own("util/Text.as")), nullptr);
    EXPECT_EQ(text(pool->debuggerRecords[1]->registerName(2)), "count");
  }
}

using ParserWithoutDebuggerTest = DebugBlockTest;

TEST_F(ParserWithoutDebuggerTest, NoRecordsAreMade) {
  DebugBlock& block = newBlock();
  core->setStubDescriptor(&block.compiled.descriptor);
  PoolObject* pool = nullptr;
  ASSERT_EQ(parse(block.compiled.stub(), nullptr, &pool), 0) << lastError;
  EXPECT_EQ(core->debugger(), nullptr);
  EXPECT_EQ(pool->debuggerRecords.length(), 0u);
}

}  // namespace
}  // namespace velmora::test
