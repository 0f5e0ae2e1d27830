// The runtime host: the singleton's life (one runtime and one exit handler
// for any number of instance calls, a fresh one after the teardown that
// never runs the old teardown again), start and the root content (the
// movie player before the platform player, the root movie before the
// core, the version limit of 10 until the root content brings its own, the
// API version by namespace, the embedded movie read in place), the identity and storage it records under a
// pinned container, the exit through the window platform (no window: at
// once with the code, which is the headless run's status; open windows:
// from the last close), and, through a played movie's script core, the
// permissions it grants and the 2014 error without a storage base.
#include "host/runtime/Runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/display/DisplayObjectClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "host/HeadlessHostPlayer.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/assembly/ZVPlayer.h"
#include "host/runtime/ApplicationIdentity.h"
#include "host/tests/EventPlayMovies.h"
#include "host/tests/MovingSquare.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/eventplayfixturesAbc.h"
#include "player/core/CorePlayer.h"
#include "player/core/StageView.h"
#include "player/display/DisplayList.h"
#include "player/runtime/VirtualGlobals.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/FixtureMovies.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace runtime {
namespace {

namespace fx = velmora::abc::eventplayfixtures;

// Counts its destructions.
struct CountedDeleteable final : Deleteable {
  explicit CountedDeleteable(int32_t& count) : destroyed(count) {}
  ~CountedDeleteable() override { ++destroyed; }
  int32_t& destroyed;
};

// A version-11 movie of one frame.
std::vector<uint8_t> movieOfVersion(int32_t version) {
  moviewriter::Movie made(version, {0, 2000, 0, 2000}, 24.0);
  made.showFrame();
  return made.fws();
}

class RuntimeTest : public testing::Test {
 protected:
  void TearDown() override { Runtime::tearDown(); }
  // A started runtime with its root content loaded as application content.
  Runtime& started(const std::vector<uint8_t>& movie,
                   const char* namespaceURI = shell::kDefaultNamespaceURI) {
    Runtime& runtime = Runtime::instance();
    runtime.start("/apps/Demo.app", "app:/initialContent", false);
    std::string error;
    EXPECT_TRUE(runtime.loadRootContent(movie, "app:/m.swf", 10, std::string(namespaceURI), &error)) << error;
    return runtime;
  }
};

TEST_F(RuntimeTest, OneRuntimeAndOneExitHandlerUntilTheTeardown) {
  Runtime& first = Runtime::instance();
  EXPECT_EQ(&Runtime::instance(), &first);
  EXPECT_EQ(&Runtime::instance().exitHandler(), &first.exitHandler()) << "one exit handler";
  EXPECT_FALSE(Runtime::destroyed());
  int32_t oldDestroyed = 0, newDestroyed = 0;
  new CountedDeleteable(oldDestroyed);
  EXPECT_TRUE(first.exitHandler().run(5));
  EXPECT_FALSE(first.exitHandler().run(6)) << "the exit handler runs once";
  EXPECT_EQ(first.applicationExitCode(), 5);

  Runtime::tearDown();
  EXPECT_TRUE(Runtime::destroyed());
  EXPECT_EQ(Runtime::existing(), nullptr);
  EXPECT_EQ(oldDestroyed, 1);
  Runtime::tearDown();
  EXPECT_EQ(oldDestroyed, 1) << "a teardown without a runtime does nothing";

  Runtime& fresh = Runtime::instance();
  EXPECT_FALSE(Runtime::destroyed());
  EXPECT_EQ(fresh.applicationExitCode(), std::nullopt) << "a fresh runtime with an exit handler of its own";
  new CountedDeleteable(newDestroyed);
  Runtime::tearDown();
  EXPECT_EQ(oldDestroyed, 1) << "the old teardown never runs again";
  EXPECT_EQ(newDestroyed, 1);
}

TEST_F(RuntimeTest, StartMakesTheMoviePlayerAndTheRootContentThePlayer) {
  Runtime& runtime = Runtime::instance();
  runtime.start("/apps/Demo.app", "app:/initialContent", false);
  EXPECT_FALSE(runtime.debuggerMode());
  EXPECT_EQ(runtime.contentPath(), "app:/initialContent");
  EXPECT_EQ(runtime.records().applicationDirectory, "/apps/Demo.app");
  ASSERT_NE(runtime.moviePlayer(), nullptr);
  EXPECT_EQ(runtime.moviePlayer()->getPlayer(), nullptr) << "the platform player comes with the root content";
  EXPECT_EQ(runtime.maxMovieVersion(), 10);

  runtime.hostPlayer().setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(runtime.loadRootContent(player::test::eventplay::eventMovie(), "app:/m.swf", 12,
                                      std::string("urn:plumo:application:1.5.2"), &error))
      << error;
  EXPECT_EQ(runtime.maxMovieVersion(), 12) << "the root content's own limit";
  CorePlayer* core = runtime.moviePlayer()->getPlayer();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(runtime.moviePlayer()->getGlobals(), core->globals());
  EXPECT_NE(core->globals(), nullptr);
  EXPECT_EQ(core->requests().compatibilityLevel(), 666);
  EXPECT_EQ(core->displayProperties().apiVersionSetting(), 666);
  host::ZVPlayer& host = *runtime.hostPlayer().hostPlayer();
  EXPECT_EQ(host.scripts().existingCore(), nullptr) << "the root movie is made before the core";
  ASSERT_TRUE(runtime.hostPlayer().playFrame());
  EXPECT_NE(host.scripts().existingCore(), nullptr) << "the root movie's code made the core";
}

// The embedded movie, which stays where the program keeps it, is read there;
// the same bytes given from elsewhere are copied, since the caller's may go.
TEST_F(RuntimeTest, TheEmbeddedMovieIsReadInPlaceAndOtherBytesAreCopied) {
  const std::span<const uint8_t> embedded = appmovie::embeddedMovie();
  const std::vector<uint8_t> copy(embedded.begin(), embedded.end());
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "embedded" : "copy");
    Runtime& runtime = Runtime::instance();
    runtime.start("/apps/Demo.app", "app:/initialContent", false);
    runtime.hostPlayer().setStubDescriptor(&appblock::descriptor());
    std::string error;
    ASSERT_TRUE(runtime.loadRootContent(inPlace ? embedded : std::span<const uint8_t>(copy),
                                        plumohost::kEmbeddedMovieUrl, &error))
        << error;
    const uint8_t* bytes = nullptr;
    runtime.hostPlayer().usePlayer([&](CorePlayer& core) { bytes = core.rootPlayer()->buffer(); });
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes == embedded.data(), inPlace);
    EXPECT_NE(bytes, copy.data());
    Runtime::tearDown();
  }
}

// The root content's limit refuses a newer root movie; another namespace
// names API version 659.
TEST_F(RuntimeTest, TheVersionLimitAndTheNamespaceOfTheRootContent) {
  Runtime& runtime = Runtime::instance();
  runtime.start("/apps/Demo.app", "app:/initialContent", false);
  std::string error;
  EXPECT_FALSE(runtime.loadRootContent(movieOfVersion(11), "app:/m.swf", 10, std::nullopt, &error));
  Runtime::tearDown();
  Runtime& other = started(movieOfVersion(10), "urn:plumo:application:3.0");
  EXPECT_EQ(other.moviePlayer()->getPlayer()->requests().compatibilityLevel(), 659);
  EXPECT_EQ(other.moviePlayer()->getPlayer()->displayProperties().apiVersionSetting(), 659);
}

TEST_F(RuntimeTest, TheApplicationsIdentityAndStorageUnderItsContainer) {
  const std::string folder = player::test::makeTestFolder("runtime-identity");
  const services::FileContainer container = services::FileContainer::at(folder + "/home", folder + "/app");
  shell::PlistValue info = shell::PlistValue::dictionary();
  info.set("CFBundleIdentifier", shell::PlistValue::string("TestApp"));
  info.set("CFBundleShortVersionString", shell::PlistValue::string("3.1"));
  Runtime& runtime = Runtime::instance();
  runtime.setApplication(shell::ZVAppDescriptor(info, folder + "/app"), container);
  EXPECT_EQ(runtime.records().applicationId, "TestApp");
  EXPECT_EQ(runtime.records().publisherId, "");
  EXPECT_EQ(runtime.records().version, "3.1");
  EXPECT_EQ(runtime.records().applicationDirectory, folder + "/app");
  EXPECT_EQ(runtime.records().storageDirectory, container.applicationSupport() + "/TestApp/Local Store");

  for (const char* id : {"../../x", "..", "a_b"}) {
    info.set("CFBundleIdentifier", shell::PlistValue::string(id));
    runtime.setApplication(shell::ZVAppDescriptor(info, folder + "/app"), container);
    EXPECT_EQ(runtime.records().applicationId, std::nullopt)
        << id << ": an id the checks refuse is not recorded";
    EXPECT_EQ(runtime.records().storageDirectory, std::nullopt) << id;
  }
  info.set("CFBundleIdentifier", shell::PlistValue::string("TestApp"));
  runtime.setApplication(shell::ZVAppDescriptor(info, folder + "/app"), std::nullopt);
  EXPECT_EQ(runtime.records().storageDirectory, std::nullopt) << "no container, no storage base";
}

// The launch drives the runtime: its root content is the embedded movie
// for "app:/initialContent" and the file below the application folder for
// another application URL (".." stays inside it); the first invoke goes
// out without a script error.
TEST_F(RuntimeTest, TheLaunchLoadsTheRootContentThroughTheRuntime) {
  const std::string folder = player::test::makeTestFolder("runtime-launch");
  const services::FileContainer container =
      services::FileContainer::at(folder + "/home", folder + "/Demo.app");
  std::filesystem::create_directories(container.applicationDirectory);
  const std::vector<uint8_t> square = player::test::movingSquareMovie();
  std::ofstream(container.applicationDirectory + "/m.swf", std::ios::binary)
      .write(reinterpret_cast<const char*>(square.data()), std::streamsize(square.size()));
  shell::ZVAppDescriptor descriptor =
      shell::ZVAppDescriptor::defaultDescriptor(container.applicationDirectory);

  Runtime& runtime = Runtime::instance();
  runtime.start(container.applicationDirectory, "app:/initialContent", false);
  runtime.setApplication(descriptor, container);
  shell::Launch launch(descriptor, runtime);
  launch.loadRootContent(folder);  // the bundle Demo.app lies in it
  EXPECT_EQ(runtime.loadError(), "");
  EXPECT_EQ(runtime.contentDirectory(), container.applicationDirectory);
  EXPECT_EQ(launch.initialWindow(), Runtime::kStageWindow);
  ASSERT_NE(runtime.moviePlayer()->getPlayer(), nullptr);
  EXPECT_EQ(runtime.hostPlayer().width(), 320) << "the embedded movie";
  EXPECT_TRUE(launch.sendInitialInvoke());

  for (const char* url : {"app:/m.swf", "app:/../../../m.swf"}) {
    Runtime::tearDown();
    Runtime& again = Runtime::instance();
    again.start(container.applicationDirectory, url, false);
    again.setApplication(descriptor, container);
    again.loadRootMovie(url, 10, descriptor.namespaceURI());
    EXPECT_EQ(again.loadError(), "") << url;
    EXPECT_EQ(again.hostPlayer().width(), 100) << url;
  }
  Runtime::tearDown();
  Runtime& missing = Runtime::instance();
  missing.start(container.applicationDirectory, "app:/none.swf", false);
  missing.setApplication(descriptor, container);
  missing.loadRootMovie("app:/none.swf", 10, descriptor.namespaceURI());
  EXPECT_EQ(missing.loadError(), "cannot read app:/none.swf");
  EXPECT_EQ(missing.moviePlayer()->getPlayer(), nullptr);
}

// The user's "PPIsAccelerometerMuted" default of the application's bundle
// (defaults.plist in its configuration folder) reaches the player's sensor
// side, which then mutes the accelerometer; without the file it is off.
TEST_F(RuntimeTest, TheUsersAccelerometerMuteDefaultReachesThePlayer) {
  const std::string folder = player::test::makeTestFolder("runtime-mute");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  const shell::ZVAppDescriptor descriptor = shell::ZVAppDescriptor::defaultDescriptor("/apps/Demo.app");
  for (const bool muted : {true, false}) {
    SCOPED_TRACE(muted ? "muted" : "no defaults");
    std::filesystem::remove_all(folder + "/config");
    if (muted) {
      std::filesystem::create_directories(folder + "/config/" + descriptor.appID());
      std::ofstream(folder + "/config/" + descriptor.appID() + "/defaults.plist")
          << "<plist><dict><key>PPIsAccelerometerMuted</key><true/></dict></plist>";
    }
    Runtime& runtime = Runtime::instance();
    runtime.start("/apps/Demo.app", "app:/initialContent", false);
    runtime.setApplication(descriptor, std::nullopt);
    std::string error;
    ASSERT_TRUE(runtime.loadRootContent(movieOfVersion(11), "app:/m.swf", 11, std::nullopt, &error)) << error;
    runtime.hostPlayer().usePlayer([&](CorePlayer& core) {
      ASSERT_NE(core.globals(), nullptr);
      player::VirtualGlobals* sensors = core.globals()->virtualGlobals();
      ASSERT_NE(sensors, nullptr);
      EXPECT_EQ(sensors->accelerometerMutedByUser, muted);
    });
    Runtime::tearDown();
  }
  if (before) setenv("XDG_CONFIG_HOME", before->c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

int32_t windowsClosed = 0;
void countClosed(coreplayer::Window*) { ++windowsClosed; }

// NativeApplication's exit reaches the runtime through the window
// platform: with open windows it closes them and finishes from the last
// close, with the application's code; with none it finishes at once.
TEST_F(RuntimeTest, TheExitClosesTheWindowsAndFinishesFromTheLastClose) {
  Runtime& runtime = started(player::test::movingSquareMovie());
  host::HeadlessHostPlayer& player = runtime.hostPlayer();
  ASSERT_TRUE(player.playFrame());
  gc::RCObject* held[2] = {nullptr, nullptr};  // the counts NativeWindows hold
  std::unique_ptr<gc::GCRoot> heldRoot;        // and, reachable as they are, a root
  windowsClosed = 0;
  player.usePlayer([&](CorePlayer& core) {
    heldRoot = std::make_unique<gc::GCRoot>(core.collector(), held, sizeof held);
    for (gc::RCObject*& slot : held)
      gc::rcSlotAssignPlain(
          &slot, core.windows().newWindow(core, core.displays().stageView(core.displayList()), countClosed));
    core.windows().runtimeExit(4);
  });
  EXPECT_EQ(runtime.applicationExitCode(), std::nullopt) << "the closes wait for the next pass";
  EXPECT_FALSE(player.quit());
  ASSERT_TRUE(player.tick());
  EXPECT_EQ(windowsClosed, 2);
  EXPECT_EQ(runtime.applicationExitCode(), 4) << "the last close finished the exit with the code";
  EXPECT_TRUE(player.quit());
  player.usePlayer([&](CorePlayer&) {
    for (gc::RCObject*& slot : held) gc::releaseRCPointer(&slot);
    heldRoot.reset();
  });
}

// The invoke event the launch sends is built as the shell asks (its
// directory a File made under the runtime's permissions, its arguments,
// its reason), and with the application object made, the exit's
// "exiting" event goes to it once the last window has closed, uncancelled.
TEST_F(RuntimeTest, TheInvokeEventAndTheExitingEventOfTheApplicationObject) {
  Runtime& runtime = Runtime::instance();
  runtime.start("/apps/Demo.app", "app:/m.swf", false);
  host::HeadlessHostPlayer& player = runtime.hostPlayer();
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(runtime.loadRootContent(player::test::eventplay::eventMovie(), "app:/m.swf", 10,
                                      std::string(shell::kDefaultNamespaceURI), &error))
      << error;
  ASSERT_TRUE(player.playFrame());
  gc::RCObject* held = nullptr;
  player.usePlayer([&](CorePlayer& core) {
    velmora::PlayerAvmCore* scripts = player.hostPlayer()->scripts().existingCore();
    ASSERT_NE(scripts, nullptr);
    auto* document = velmora::DisplayObject::ofNode(host::rootMovieNode(*core.displayList()));
    ASSERT_NE(document, nullptr);
    auto* top = static_cast<velmora::PlayerToplevel*>(document->toplevel());
    velmora::CodeContextScope code(scripts, document->creationCodeContext());
    player::test::ScriptAccess s(core, top, document->asAtom());
    std::string built;
    velmora::runProtectedEntry(
        scripts,
        [&] {
          velmora::ArrayObject* arguments = top->arrayClass()->newArray(0);
          const velmora::Atom one = scripts->internLatin1("one")->asAtom();
          arguments->push(&one, 1);
          velmora::ScriptObject* event = Runtime::createInvokeEvent(
              *top, "invoke", false, false, Runtime::newFile(*top, "/apps"), arguments, "standard");
          const velmora::Atom invoke = event->asAtom();
          built = s.text(s.get(invoke, "reason")) + " " +
                  s.text(s.get(s.get(invoke, "arguments"), "length")) +
                  (s.get(invoke, "currentDirectory") != velmora::kNullObjectAtom ? " with a directory"
                                                                                 : " without a directory");
        },
        [&](velmora::Exception* e) { built = "threw " + s.text(e->value()); });
    EXPECT_EQ(built, "standard 1 with a directory");
    scripts->createNativeApplication(top, scripts->internLatin1(velmora::PlayerAvmCore::kRuntimeVersion),
                                     velmora::PlayerAvmCore::kRuntimePatchLevel);
    ASSERT_NE(scripts->nativeApplication(), nullptr);
    gc::rcSlotAssignPlain(
        &held, core.windows().newWindow(core, core.displays().stageView(core.displayList()), countClosed));
  });
  runtime.exitApplication(6);
  ASSERT_TRUE(player.tick());
  EXPECT_EQ(runtime.applicationExitCode(), 6);
  player.usePlayer([&](CorePlayer&) { gc::releaseRCPointer(&held); });
}

// The headless run ends with the code of an application that exits with
// no window open.
TEST_F(RuntimeTest, AnExitWithNoWindowIsTheRunsStatus) {
  struct ExitingOnLoad final : plumohost::HeadlessRuntime {
    explicit ExitingOnLoad(Runtime& r) : runtime(r) {}
    host::HeadlessHostPlayer& hostPlayer() override { return runtime.hostPlayer(); }
    bool loadRootContent(std::span<const uint8_t> bytes, const std::string& url,
                         std::string* error) override {
      if (!runtime.loadRootContent(bytes, url, error)) return false;
      runtime.hostPlayer().usePlayer([](CorePlayer& core) { core.windows().runtimeExit(9); });
      return true;
    }
    std::optional<int32_t> applicationExitCode() const override { return runtime.applicationExitCode(); }
    Runtime& runtime;
  };
  Runtime& runtime = Runtime::instance();
  runtime.start("/apps/Demo.app", "app:/initialContent", false);
  runtime.setApplication(shell::ZVAppDescriptor::defaultDescriptor("/apps/Demo.app"), std::nullopt);
  const std::string folder = player::test::makeTestFolder("runtime-exit");
  plumohost::HeadlessOptions options;
  options.outDirectory = folder + "/frames";
  ExitingOnLoad exiting(runtime);
  std::string error;
  EXPECT_EQ(plumohost::runHeadless(options, exiting, &error), 9) << error;
  EXPECT_EQ(runtime.applicationExitCode(), 9);
}

// The runtime's callout through a played movie's script core: a File is
// made in the application sandbox and refused in a remote one; without
// the callout the base grants nothing; the refusal names the permission.
TEST(RuntimeCoreTest, PermissionsThroughTheScriptCore) {
  ApplicationRecords records;
  SecurityManagerCallout callout(records, nullptr);
  const struct {
    player::test::Content content;
    bool withCallout;
    const char* thrown;
  } cases[] = {
      {player::test::Content::kApplication, true, ""},
      {player::test::Content::kRemote, true, "SecurityError"},
      {player::test::Content::kApplication, false, "SecurityError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(player::test::contentUrl(c.content)) + (c.withCallout ? " with" : " without"));
    player::test::ScriptHarness movie(&fx::kDescriptor, player::test::eventplay::eventMovie(), c.content);
    if (c.withCallout) movie.player.setRuntimeCallout(&callout);
    ASSERT_TRUE(movie.step(1));
    ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
      EXPECT_EQ(s.thrown([&] { s.construct("plumo.filesystem.File"); }).errorClass, c.thrown);
    }));
  }

  player::test::ScriptHarness movie(&fx::kDescriptor, player::test::eventplay::eventMovie(),
                                    player::test::Content::kApplication);
  movie.player.setRuntimeCallout(&callout);
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
    auto* core = velmora::PlayerAvmCore::of(s.toplevel()->core());
    std::string message;
    velmora::runProtected(
        core, [&] { callout.checkPermission(*core, s.toplevel(), "camera"); },
        [&](velmora::Exception* e) { message = s.text(s.get(e->value(), "message")); });
    EXPECT_EQ(message, "camera");
    const player::test::ScriptAccess::Thrown noBase =
        s.thrown([&] { applicationStorageDirectoryPath(*core, s.toplevel(), std::nullopt); });
    EXPECT_EQ(noBase.errorClass, "IllegalOperationError");
    EXPECT_EQ(noBase.id, 2014);
  }));
}

}  // namespace
}  // namespace runtime
