// SQL databases from a compiled movie's code on the assembled player,
// played as application content with the runtime's permissions: a connection made, filled, closed and
// reopened synchronously and then asynchronously (the worker's results
// reaching script on the player's ticks), the document hearing "insert" and
// "update" events with their table and row id, and the file read back by
// the sqlite3 command line after each close.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "base/tests/WaitFor.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/runtime/SecurityManagerCallout.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/runtime/AvmCore.h"
#include "player/testsupport/FixtureMovies.h"
#include "services/files/ZVFileManager.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace sql_script_play {
namespace {

namespace fx = velmora::abc::sharedobjectplayfixtures;
using velmora::Atom;

std::vector<std::string> commandLine(const std::string& path, const std::string& sql) {
  return base::test::runToolLines("sqlite3 '" + path + "' \"" + sql + "\"");
}

// The document's events as "type table rowID" lines, emptied.
std::vector<std::string> heard(ScriptAccess& s) {
  std::vector<std::string> lines;
  const Atom events = s.get(s.document(), "events");
  const int32_t count = int32_t(velmora::atomToNumber(s.get(events, "length")));
  for (int32_t i = 0; i < count; ++i) {
    const Atom event = s.get(events, std::to_string(i).c_str());
    std::string line = s.text(s.get(event, "type"));
    if (line == "insert" || line == "update" || line == "delete")
      line += " " + s.text(s.get(event, "table")) + " " + s.text(s.get(event, "rowID"));
    lines.push_back(line);
  }
  s.set(events, "length", s.number(0));
  return lines;
}

// A statement of the connection running the text (no responder).
void execute(ScriptAccess& s, Atom connection, const char* text) {
  const Atom statement = s.construct("plumo.data.SQLStatement");
  s.set(statement, "sqlConnection", connection);
  s.set(statement, "text", s.string(text));
  s.call(statement, "execute");
}

// The connection kept on the document between script calls, the
// document's record method listening for each type.
Atom keptConnection(ScriptAccess& s, std::initializer_list<const char*> types) {
  const Atom connection = s.construct("plumo.data.SQLConnection");
  for (const char* type : types)
    s.call(connection, "addEventListener", {s.string(type), s.get(s.document(), "record")});
  s.set(s.document(), "kept", connection);
  return connection;
}

// app-storage:/days.db
Atom databaseFile(ScriptAccess& s) {
  const Atom file = s.construct("plumo.filesystem.File", {s.string("app-storage:/days.db")});
  return file;
}

TEST(SQLScriptPlay, ADatabaseIsMadeFilledClosedAndReopenedBothWays) {
  // The database in the application's storage folder (app-storage:/).
  const std::string root = makeTestFolder("sql-play");
  host::ApplicationFiles files;
  files.container = services::FileContainer::at(root, root + "/app");
  const std::string path = files.container->applicationSupport() + "/Local Store/days.db";
  ScriptHarness run(&fx::kDescriptor, fixtureBlockMovie(fx::kStub, "fx.sharedobject.Document", 100, 50, 4),
                    Content::kApplication, nullptr, nullptr, nullptr, &files);
  // The runtime's permissions: application content may use its files.
  runtime::ApplicationRecords records;
  runtime::SecurityManagerCallout callout(records, nullptr);
  run.player.setRuntimeCallout(&callout);
  ASSERT_TRUE(run.loaded());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom connection = keptConnection(s, {"insert", "update", "open", "close"});
    s.call(connection, "open", {databaseFile(s)});
    execute(s, connection, "CREATE TABLE days (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)");
    execute(s, connection, "INSERT INTO days (name) VALUES ('nowruz')");
    execute(s, connection, "INSERT INTO days (name) VALUES ('sizdah')");
    execute(s, connection, "UPDATE days SET name = 'tir' WHERE id = 2");
    s.call(connection, "close");
    EXPECT_EQ(heard(s),
              (std::vector<std::string>{"open", "insert days 1", "insert days 2", "update days 2", "close"}))
        << "a synchronous connection reports before each call returns";
  }));
  EXPECT_EQ(commandLine(path, "SELECT id || '|' || name FROM days ORDER BY id"),
            (std::vector<std::string>{"1|nowruz", "2|tir"}));

  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom connection = keptConnection(s, {"insert", "update", "open", "close"});
    s.call(connection, "openAsync", {databaseFile(s)});
    EXPECT_TRUE(heard(s).empty()) << "nothing before the worker's results arrive";
  }));
  std::vector<std::string> lines;
  // Frames until the last line heard is `last`; the worker runs in real
  // time beside the player's virtual one.
  const auto playUntil = [&](const char* last) {
    EXPECT_TRUE(base::test::turnUntil([&] { return !lines.empty() && lines.back() == last; },
                                      [&] {
                                        ASSERT_TRUE(run.step(1));
                                        ASSERT_TRUE(run.script([&](ScriptAccess& s) {
                                          for (const std::string& line : heard(s)) lines.push_back(line);
                                        }));
                                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                      }))
        << last;
  };
  playUntil("open");
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom connection = s.get(s.document(), "kept");
    execute(s, connection, "UPDATE days SET name = 'mehr' WHERE id = 1");
    execute(s, connection, "INSERT INTO days (name) VALUES ('yalda')");
    s.call(connection, "close");
  }));
  playUntil("close");
  EXPECT_EQ(run.trace(), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"open", "update days 1", "insert days 3", "close"}));
  EXPECT_EQ(commandLine(path, "SELECT id || '|' || name FROM days ORDER BY id"),
            (std::vector<std::string>{"1|mehr", "2|tir", "3|yalda"}));
  EXPECT_EQ(commandLine(path, "SELECT seq FROM sqlite_sequence WHERE name = 'days'"),
            std::vector<std::string>{"3"});
}

// A file an attach cannot open (its folder is missing) is named by its
// last component only, in the details and as the one argument: a report
// never shows the folders above it.
TEST(SQLScriptPlay, AFileAnAttachCannotOpenIsNamedWithoutItsFolders) {
  const std::string root = makeTestFolder("sql-unopened");
  host::ApplicationFiles files;
  files.container = services::FileContainer::at(root, root + "/app");
  ScriptHarness run(&fx::kDescriptor, fixtureBlockMovie(fx::kStub, "fx.sharedobject.Document", 100, 50, 4),
                    Content::kApplication, nullptr, nullptr, nullptr, &files);
  runtime::ApplicationRecords records;
  runtime::SecurityManagerCallout callout(records, nullptr);
  run.player.setRuntimeCallout(&callout);
  ASSERT_TRUE(run.loaded());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom connection = s.construct("plumo.data.SQLConnection");
    s.call(connection, "open");
    const Atom file = s.construct("plumo.filesystem.File", {s.string("app-storage:/missing/inner/days.db")});
    Atom failure = velmora::kUndefinedAtom;
    velmora::runProtected(
        s.toplevel()->core(),
        [&] {
          s.call(connection, "attach", {s.string("other"), file});
        },
        [&](velmora::Exception* e) { failure = e->value(); });
    ASSERT_TRUE(velmora::atomIsObject(failure)) << s.text(failure);
    EXPECT_EQ(s.text(s.get(failure, "detailID")), "2201");
    const std::string details = s.text(s.get(failure, "details"));
    EXPECT_NE(details.find("'days.db'"), std::string::npos) << details;
    EXPECT_EQ(details.find("missing"), std::string::npos) << details;
    const Atom arguments = s.get(failure, "detailArguments");
    EXPECT_EQ(s.text(s.get(arguments, "length")), "1");
    EXPECT_EQ(s.text(s.get(arguments, "0")), "days.db");
    EXPECT_EQ(s.text(s.get(failure, "errorID")), "3125");
    s.call(connection, "close");
  }));
}

}  // namespace
}  // namespace sql_script_play
}  // namespace player::test
