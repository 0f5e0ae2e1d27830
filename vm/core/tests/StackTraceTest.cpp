// Call-stack entries, captured traces and their text.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "vm/core/errors/StackTrace.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

// Stands in for a method description: trace lines ask the lookup for the
// name, and a null name reads "?".
struct FakeMethod {
  const char* name;
};

// The cast undoes the one in info(), so only pointers made there may reach this lookup. A null
// name is passed on as a null string, never as an empty one.
String* fakeMethodName(AvmCore* core, const MethodInfo* info) {
  const char* name = reinterpret_cast<const FakeMethod*>(info)->name;
  return name ? newConstantString(core, name) : nullptr;
}

class StackTraceTest : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    core->methodNameLookup = fakeMethodName;
  }
  static const MethodInfo* info(const FakeMethod& method) {
    return reinterpret_cast<const MethodInfo*>(&method);
  }
  // Each call captures the call stack anew, so the text reflects the entries alive at that moment.
  // The returned std::string is built before utf8 and its buffer go away.
  std::string format() {
    Utf8StringCopy utf8(stackTraceFormat(captureStackTrace(core), core));
    return utf8.c_str();
  }
};

TEST_F(StackTraceTest, EntriesLinkWithDepthsAndUnlinkInOrder) {
  {
    CallStackEntry bottom(core, own("[bottom]"));
    // With neither a name nor a method the entry does not link itself: its core stays null and its
    // depth 0, and top links straight to bottom with depth 2.
    CallStackEntry unnamed(core, nullptr);
    FakeMethod method{"A/f"};
    CallStackEntry top(core, nullptr, info(method));
    EXPECT_EQ(bottom.depth, 1u);
    EXPECT_EQ(unnamed.depth, 0u);
    EXPECT_EQ(unnamed.core, nullptr);
    EXPECT_EQ(top.depth, 2u);
    EXPECT_EQ(top.next, &bottom);
    EXPECT_EQ(core->callStack, &top);

    StackTrace* trace = captureStackTrace(core);
    ASSERT_EQ(trace->depth(), 2u);
    // Elements run from the innermost entry outwards, so index 0 is top and index 1 is bottom. A
    // pseudo-frame has a name but a null methodInfo().
    EXPECT_EQ(trace->elements()[0].methodInfo(), info(method));
    EXPECT_EQ(trace->elements()[1].methodInfo(), nullptr);
    EXPECT_EQ(trace->elements()[1].name, reinterpret_cast<uintptr_t>(bottom.name));

    // Leaving by hand clears top.core, and top's destructor still runs at the closing brace. The
    // empty call stack checked after the block shows that this second exit does not disturb
    // bottom.
    callStackEntryExit(&top);
    EXPECT_EQ(core->callStack, &bottom);
    EXPECT_EQ(top.core, nullptr);
  }
  EXPECT_EQ(core->callStack, nullptr);
  EXPECT_EQ(captureStackTrace(core)->depth(), 0u);
}

TEST_F(StackTraceTest, LineFormatAndFileNameJoining) {
  struct Case {
    const char* method;  // null: no name
    const char* file;    // null: no file name
    uint32_t line;
    const char* text;
  };
  // The semicolons become one separator: a slash for "src;app;Main.as", a backslash where the path
  // already has backslashes. A directory that ends in its separator gets no second one. With a
  // file name the line number is printed even when it is 0, and as an unsigned value.
  const Case cases[] = {
      {"Main/run", nullptr, 0, "\tat Main/run()"},
      {nullptr, nullptr, 0, "\tat ?()"},
      {"Main/run", "src;app;Main.as", 12, "\tat Main/run()[src/app/Main.as:12]"},
      {"Main/run", "C:\\src;app;Main.as", 7, "\tat Main/run()[C:\\src\\app\\Main.as:7]"},
      {"Main/run", "/home/src/;Main.as", 0, "\tat Main/run()[/home/src/Main.as:0]"},
      {"Main/run", "C:\\src\\;Main.as", 3, "\tat Main/run()[C:\\src\\Main.as:3]"},
      {"Main/get x", "\xC3\xA9t\xC3\xA9;E.as", 4294967295u,
       "\tat Main/get x()[\xC3\xA9t\xC3\xA9/E.as:4294967295]"},
  };
  for (const Case& c : cases) {
    FakeMethod method{c.method};
    // The entry dies at the end of each pass, so format() sees exactly one entry per case.
    CallStackEntry entry(core, nullptr, info(method));
    if (c.file) entry.fileName = newStringFromUtf8(core, c.file);
    entry.line = c.line;
    EXPECT_EQ(format(), c.text);
  }
}

TEST_F(StackTraceTest, PseudoFramesMakeNoLinesAndTheTextIsCapped) {
  FakeMethod methods[2] = {{"A/outer"}, {"B/inner"}};
  // Entries are linked by address, and emplace_back on a deque leaves the existing elements where
  // they are. A vector would move them when it grows and break the links.
  std::deque<CallStackEntry> entries;
  entries.emplace_back(core, own("[pseudo]"));
  EXPECT_EQ(format(), "");  // only pseudo-frames

  entries.emplace_back(core, nullptr, info(methods[0]));
  entries.emplace_back(core, own("[between]"));
  entries.emplace_back(core, nullptr, info(methods[1]));
  entries.emplace_back(core, own("[top]"));
  EXPECT_EQ(format(), "\tat B/inner()\n\tat A/outer()");

  // 70 more method entries: the 64 innermost elements make the text.
  FakeMethod deep{"D/d"};
  for (int i = 0; i < 70; ++i) entries.emplace_back(core, nullptr, info(deep));
  std::string expected = "\tat D/d()";
  // The first line has no newline before it, so 64 lines take 63 more rounds. The trace itself
  // still holds all 5 + 70 = 75 entries; only the text is cut.
  for (int i = 1; i < 64; ++i) expected += "\n\tat D/d()";
  StackTrace* trace = captureStackTrace(core);
  EXPECT_EQ(trace->depth(), 75u);
  String* text = stackTraceFormat(trace, core);
  Utf8StringCopy utf8(text);
  EXPECT_EQ(std::string(utf8.c_str()), expected);
  EXPECT_EQ(stackTraceFormat(trace, core), text);  // formatted once, kept
  EXPECT_EQ(trace->text(), text);
  while (!entries.empty()) entries.pop_back();  // innermost first
}

}  // namespace
}  // namespace velmora::test
