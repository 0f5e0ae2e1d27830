// The player's error table and texts, the placeholder filling, the throw by
// class and id, and the uncaught-error report with its guards.
#include "binding/core/PlayerErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/core/UncaughtErrorReport.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {
namespace {

using test::text;

// Checks the player's error support from the bottom up: the id table with its parallel texts, the
// placeholder filling, the messages a core builds from them, and the report of an error that
// escaped script. The plain tests read the tables directly, while the fixture tests work on a core
// inside run or inCore and, where output matters, read it afterwards through traced(). The report
// tests steer the fixture's operations object: listenerHandles is the answer a listener gives, and
// offers counts how often a report asked.
TEST(PlayerErrorTable, EveryIdIsFoundAtItsOwnPositionInAscendingOrder) {
  // The last-element check and the loop below index by this count, so a wrong count ends the test
  // here.
  ASSERT_EQ(kPlayerErrorCount, 276u);
  EXPECT_EQ(kPlayerErrorIds[0], 2000);
  EXPECT_EQ(kPlayerErrorIds[kPlayerErrorCount - 1], 3402);
  for (uint32_t i = 0; i < kPlayerErrorCount; ++i) {
    SCOPED_TRACE(kPlayerErrorIds[i]);
    if (i > 0) {
      // Strictly less, so a duplicate id fails as well as a misplaced one.
      EXPECT_LT(kPlayerErrorIndex[i - 1].id, kPlayerErrorIndex[i].id);
    }
    EXPECT_EQ(kPlayerErrorIndex[i].id, kPlayerErrorIds[i]);
    EXPECT_EQ(findErrorIndex(kPlayerErrorIds[i], kPlayerErrorIndex, kPlayerErrorCount), int32_t(i));
    // Row i owns text i, which is what lets the next check index the texts by i.
    EXPECT_EQ(kPlayerErrorIndex[i].textIndex, i);
    EXPECT_NE(kPlayerErrorTexts[i][0], '\0');
  }
  // One id just below the first, one just above the last and four gaps between them; a miss gives
  // -1, not the nearest row.
  for (int32_t absent : {1999, 2016, 2040, 2206, 3142, 3403}) {
    EXPECT_EQ(findErrorIndex(absent, kPlayerErrorIndex, kPlayerErrorCount), -1) << absent;
  }
}

TEST(PlayerErrorTable, TextsOfNamedIdsAndTheTwoReworded) {
  const struct {
    int32_t id;
    const char* text;
  } cases[] = {
      {2000, "No active security context."},
      {2007, "Parameter %1 must be non-null."},
      {2067, "The ExternalInterface is not available in this container."},
      {2180,
       "It is illegal to move classic-script content to a different part of the display list when it has "
       "been "
       "loaded into ActionScript 3 content."},
      {2154, "The NetStream Object is invalid.  This may be due to a failed NetConnection."},
      {3211, "Drag and Drop File Promise error: %1"},
      {3402, "Security sandbox violation: Bridge caller %1 cannot access %2."},
  };
  for (const auto& c : cases) {
    const int32_t at = findErrorIndex(c.id, kPlayerErrorIndex, kPlayerErrorCount);
    // A miss would be -1 and the next line would read in front of the table, so the test stops
    // here.
    ASSERT_GE(at, 0) << c.id;
    EXPECT_STREQ(kPlayerErrorTexts[kPlayerErrorIndex[at].textIndex], c.text) << c.id;
  }
}

// The cases fix the rules: %1 to %6 take their argument, and a null argument gives empty text. A
// percent sign followed by any other character in these cases vanishes with that character, while
// one at the very end stays. In "%%1" the second percent sign is the character dropped, so the 1
// is left as plain text.
TEST(PlayerErrorTable, FillsPlaceholders) {
  const struct {
    const char* message;
    // A case that lists fewer than six arguments leaves the others null.
    std::array<const char*, 6> arguments;
    const char* filled;
  } cases[] = {
      {"Parameter %1 must be non-null.", {"value"}, "Parameter value must be non-null."},
      {"got %1, %2 expected.", {"3", nullptr}, "got 3,  expected."},
      {"%6 and %1", {"a", "b", "c", "d", "e", "f"}, "f and a"},
      {"a trailing 100%", {"x"}, "a trailing 100%"},
      {"%x gone, %7 gone, %0 gone", {"a"}, " gone,  gone,  gone"},
      {"%%1", {"v"}, "1"},
      {"", {"v"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fillMessagePlaceholders(c.message, c.arguments), c.filled) << c.message;
  }
}

using PlayerErrorsTest = test::PlayerCoreTest;

TEST_F(PlayerErrorsTest, MessagesCarryTheIdAndTheFilledTextWithADebugger) {
  run([&] {
    String* value = core->internLatin1("value");
    // getErrorMessage leaves %1 as it stands; the filling happens in formatErrorMessage.
    EXPECT_EQ(text(core->getErrorMessage(2007)), "Error #2007: Parameter %1 must be non-null.");
    EXPECT_EQ(text(core->formatErrorMessage(2007, {value})),
              "Error #2007: Parameter value must be non-null.");
    EXPECT_EQ(text(core->formatErrorMessage(2001, {value, nullptr})),
              "Error #2001: Too few arguments were specified; got value,  expected.");
    EXPECT_EQ(text(core->getErrorMessage(1009)),
              "Error #1009: Cannot access a property or method of a null object reference.")
        << "the machine's own table";
    // An id without a text falls back to the bare number, with no colon after it.
    EXPECT_EQ(text(core->getErrorMessage(2016)), "Error #2016") << "in neither table";
  });
  inCore([&] {
    EXPECT_EQ(error([&] {
                core->throwPlayerError(top->argumentErrorClass(), 2012, {core->internLatin1("Stage")});
              }),
              "ArgumentError 2012: Error #2012: Stage class cannot be instantiated.");
  });
}

TEST_F(PlayerErrorsTest, ATraceLineReachesTheTraceAsOneLine) {
  inCore([&] {
    core->traceLine("Unhandled ioError:. text=gone");
    core->traceLine("");
  });
  // Each call ends its text with one newline, so the empty text still yields a line of its own.
  EXPECT_EQ(traced(), "Unhandled ioError:. text=gone\n\n");
}

TEST_F(PlayerErrorsTest, WithoutADebuggerEveryMessageIsTheBareId) {
  inCore([&] {
    // The fixture's host is let go before a second core is built over the same player and
    // operations; from here on the test uses plain alone.
    host.reset();
    auto plain = std::make_unique<PlayerAvmCore>(*player, false, operations);
    String* value = plain->internLatin1("value");
    EXPECT_EQ(text(plain->formatErrorMessage(2007, {value})), "Error #2007");
    EXPECT_EQ(text(plain->getErrorMessage(3402)), "Error #3402");
    plain.reset();
  });
}

class UncaughtErrorReportTest : public test::PlayerCoreTest {
 protected:
  // The second argument is the stack trace; null makes the report print the value and nothing
  // below it.
  Exception* record(const char* value) {
    return new (gc) Exception(core->newStringFromUtf8WithLength(value)->asAtom(), nullptr);
  }
  player::SecurityContext* context() { return firstSite.securityContext(); }
};

TEST_F(UncaughtErrorReportTest, PrintsTheValueAndAtMostSixtyFourStackLines) {
  inCore([&] {
    MethodInfo* method = core->playerPool()->methods[0];
    std::vector<std::unique_ptr<CallStackEntry>> entries;
    // Seventy live entries make the captured trace six frames deeper than the report prints.
    for (int i = 0; i < 70; ++i) entries.push_back(std::make_unique<CallStackEntry>(core, nullptr, method));
    auto* thrown = new (gc) Exception(core->internLatin1("boom")->asAtom(), core->captureStackTrace());
    // The trace was captured a line earlier, so taking the frames down now does not shorten it.
    entries.clear();
    reportUncaughtScriptError(core, thrown, context(), top);
  });
  const std::string out = traced();
  // rfind with position 0 tests for a prefix only.
  ASSERT_EQ(out.rfind("boom\n", 0), 0u) << out;
  size_t lines = 0;
  for (size_t at = out.find("\tat "); at != std::string::npos; at = out.find("\tat ", at + 1)) ++lines;
  EXPECT_EQ(lines, 64u);
  EXPECT_EQ(operations.offers, 0) << "no listener registered";
}

TEST_F(UncaughtErrorReportTest, ListenersAndMarksDecideWhetherAnythingIsPrinted) {
  inCore([&] {
    core->addUncaughtErrorListener();
    operations.listenerHandles = true;
    // A listener that handles the error keeps it out of the trace; the offer is counted all the
    // same.
    reportUncaughtScriptError(core, record("handled"), context(), top);
    EXPECT_EQ(operations.offers, 1);
    operations.listenerHandles = false;
    reportUncaughtScriptError(core, record("unhandled"), context(), top);
    EXPECT_EQ(operations.offers, 2);
    // Without a top level there is no offer, yet the value is still printed.
    reportUncaughtScriptError(core, record("no top level"), context(), nullptr);
    EXPECT_EQ(operations.offers, 2) << "offered only with a top level and a security context";

    Exception* seen = record("reported by the debugger");
    // The mark alone silences this error, as its text is missing from the expected trace.
    seen->setFlags(Exception::kSeenByDebugger);
    reportUncaughtScriptError(core, seen, context(), top);

    // An error reported while one is reported is dropped.
    operations.duringOffer = [&] { reportUncaughtScriptError(core, record("nested"), context(), top); };
    reportUncaughtScriptError(core, record("outer"), context(), top);
    operations.duringOffer = nullptr;
    // The depth is back at zero even though a second report was attempted during the first.
    EXPECT_EQ(core->uncaughtErrorReportDepth(), 0);
    core->removeUncaughtErrorListener();
  });
  // The handled error, the marked one and the nested one leave no line.
  EXPECT_EQ(traced(), "unhandled\nno top level\nouter\n");
}

// The core runs with its debugger, which is told of every throw; with no
// debugging session to show it, the uncaught error is still printed, and a
// throw outside any script frame adds no empty trace line.
TEST_F(UncaughtErrorReportTest, AThrowTheDebuggerWasToldOfIsStillPrinted) {
  inCore([&] {
    ASSERT_NE(core->debugger(), nullptr);
    Exception* escaped = nullptr;
    runProtectedEntry(
        core, [&] { top->throwVerifyError(1107); }, [&](Exception* e) { escaped = e; });
    // A failed ASSERT leaves only this lambda, so the checks after inCore still run.
    ASSERT_NE(escaped, nullptr);
    reportUncaughtScriptError(core, escaped, context(), top);
  });
  const std::string out = traced();
  EXPECT_EQ(out.rfind("VerifyError: Error #1107", 0), 0u) << out;
  // The first newline is also the last character, so there is exactly one line. For empty output
  // both sides would be npos, which the prefix check above rules out.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

TEST_F(UncaughtErrorReportTest, AnEscapedVerifyErrorIsMarked) {
  inCore([&] {
    Exception* escaped = nullptr;
    runProtectedEntry(
        core, [&] { top->throwVerifyError(1107); }, [&](Exception* e) { escaped = e; });
    ASSERT_NE(escaped, nullptr);
    // Throwing and catching the error does not set the mark; the report does.
    EXPECT_FALSE(core->verifyErrorEscaped());
    reportUncaughtScriptError(core, escaped, context(), top);
    EXPECT_TRUE(core->verifyErrorEscaped());
  });
}

}  // namespace
}  // namespace velmora
