// The application natives on a player core with a recording window
// platform: NativeApplication's fixed answers, its idle mode (round trip,
// the applied keep-awake switch, the refusals by value and by sandbox), the
// exit that reaches the platform with its code, the invoke event of a launch
// without files; the icons' empty answers and what they keep; the file
// promise wrapper's creation context.
#include "base/tests/BodyRef.h"
#include "binding/desktop/ApplicationClasses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/desktop/FilePromises.h"
#include "library/player/playerAbc/desktop/Icons.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/NativeMenus.h"
#include "binding/desktop/ClipboardClasses.h"
#include "binding/desktop/IconClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/net/FileReference.h"
#include "binding/net/PlatformFileReference.h"
#include "player/window/WindowPlatform.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Journals each call as text in call order, so comparing the whole journal also shows that no
// further call was made: exit(3) leaves exactly "exit 3".
struct RecordingPlatform final : coreplayer::WindowPlatform {
  void runtimeExit(int32_t code) override { journal.push_back("exit " + std::to_string(code)); }
  void applyKeepAwake(bool keepAwake) override { journal.push_back(keepAwake ? "keepAwake" : "normal"); }
  std::vector<std::string> journal;
};

// The application's own code holds every capability (a File for the
// invoke event's current directory needs "file").
struct ApplicationOperations : test::FirstArgumentErrors {
  // Refuses nothing: a check passes by returning without an error.
  void checkPermission(PlayerAvmCore&, PlayerToplevel*, const char*) override {}
  // Answers for the application id alone and reports every other record as not there. A test can
  // therefore set up three cases: no record, an empty id and a real id.
  std::optional<std::string> runtimeRecord(PlayerAvmCore&, RuntimeRecord which) override {
    if (which == RuntimeRecord::kApplicationId) return applicationId;
    return std::nullopt;
  }
  // Starts unset, which is the "no id recorded" case of the first test.
  std::optional<std::string> applicationId;
};

// A file-reference service without file managers: enough for a File to
// keep its path, as the invoke event's current directory does.
struct PathOnlyFiles final : FileReferenceHost, platform::FileManagerFactory {
  CoreFileManager* fileManager() override { return nullptr; }
  // Returns this same object as the worker factory, so workers get a null file manager from
  // createFileManager just as the main side does from fileManager.
  platform::FileManagerFactory& workerFileManagers() override { return *this; }
  CoreFileManager* createFileManager() override { return nullptr; }
  void destroyFileManager(CoreFileManager*) override {}
};

class ApplicationClassesTest : public test::EventTestWith<ApplicationOperations> {
 protected:
  // Puts the recording platform behind the services, so that exits and keep-awake switches end up
  // in its journal.
  ApplicationClassesTest() { services.windows = &platform; }

  template <class Object>
  Object* make(uint32_t classId) {
    // Builds the instance by the native route, which also works for a class that script may not
    // construct. The result is pinned because the tests hold it by a raw pointer.
    return pin(static_cast<Object*>(core->constructNative(top, top->getClassById(classId))));
  }
  // Its script constructor registers its listeners, which needs code
  // running.
  ApplicationObject* application() {
    // This code context ends when the function returns. A test that goes on to call members
    // needing running code has to set up a context of its own.
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    return make<ApplicationObject>(p::cls::NativeApplication);
  }
  std::string error(base::test::BodyRef body) {
    // The qualified name is needed: a plain error(body) would find this same function and call
    // itself without end.
    return test::EventTestWith<ApplicationOperations>::error(body);
  }

  RecordingPlatform platform;
};

TEST_F(ApplicationClassesTest, TheApplicationAnswersFixedValues) {
  run([&] {
    ApplicationObject* app = application();
    // Both setters get the opposite of the fixed answer, so the two reads below show that the
    // values are ignored and not merely left at a default.
    app->setAutoExit(false);
    app->setStartAtLogin(true);
    EXPECT_TRUE(app->autoExit());
    EXPECT_FALSE(app->startAtLogin());
    EXPECT_EQ(app->activeWindow(), nullptr);
    EXPECT_EQ(app->openedWindows(), nullptr);
    EXPECT_EQ(app->menu(), nullptr);
    EXPECT_EQ(app->icon(), nullptr);
    EXPECT_EQ(app->timeSinceLastUserInput(), -1);
    EXPECT_FALSE(app->editCommand());
    EXPECT_FALSE(app->performKeyEquivalent(nullptr));
    EXPECT_FALSE(app->menuPerformKeyEquivalent(nullptr, nullptr));
    // With the last input set to 0 the answer has to exceed 1700000000, which sets it apart from
    // the fixed -1 that timeSinceLastUserInput gives above.
    app->setLastInputSeconds(0);
    EXPECT_GT(app->timeSinceLastMouseOrKeyboardEvent(), 1700000000);
    // No id recorded: null, with the trace line.
    EXPECT_EQ(app->applicationID(), nullptr);
    EXPECT_NE(traced().find("2044:missing appId"), std::string::npos) << traced();
    // This platform's clipboard back end reads nothing back.
    ZVClipboard clipboard(nullptr, false);
    // Something is put first, so the null reads below cannot be explained by a clipboard that was
    // never written.
    clipboard.putString(str("text"));
    EXPECT_EQ(clipboard.getString(), nullptr);
    EXPECT_EQ(clipboard.formats(), nullptr);
    EXPECT_EQ(clipboard.getBitmapData(), nullptr);
    auto* cls = static_cast<ApplicationClass*>(top->getClassById(p::cls::NativeApplication));
    EXPECT_FALSE(cls->constantFalse());
    EXPECT_TRUE(cls->constantTrue());
  });
  // Script may not make one.
  inCore([&] {
    // This is the route a script's "new" takes. It is refused, while make() gets its instance
    // through constructNative.
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::NativeApplication)); }),
              "ArgumentError 2012: 2012:plumo.desktop::NativeApplication");
  });
}

TEST_F(ApplicationClassesTest, TheApplicationIdIsTheOneTheRuntimeRecords) {
  operations.applicationId = "dev.plumo.application";
  run([&] {
    String* id = application()->applicationID();
    ASSERT_NE(id, nullptr);
    // The recorded text comes back unchanged, and the next check makes sure that a recorded id
    // leaves no trace line.
    EXPECT_EQ(test::text(id), "dev.plumo.application");
    EXPECT_EQ(traced().find("missing appId"), std::string::npos) << traced();
  });
  // An empty id is answered as it is, with the trace line.
  operations.applicationId = "";
  run([&] {
    String* id = application()->applicationID();
    ASSERT_NE(id, nullptr);
    // No record gives a null String, but a recorded empty id gives a String of length 0, so
    // callers can tell the two apart although both are traced.
    EXPECT_EQ(id->length(), 0);
    EXPECT_NE(traced().find("2044:missing appId"), std::string::npos) << traced();
  });
}

TEST_F(ApplicationClassesTest, TheIdleModeRoundTripsForApplicationCodeOnly) {
  inCore([&] {
    // Declared outside the inner block because the same object is used first by application code
    // and then by remote code.
    ApplicationObject* app = nullptr;
    EXPECT_EQ(error([&] { app = application(); }), "");
    {
      // The inner block ends this context before the remote one below begins.
      test::RunningCode code(core, nullptr, security().application(), domainEnv);
      EXPECT_EQ(test::text(app->systemIdleMode()), "normal");
      EXPECT_EQ(error([&] { app->setSystemIdleMode(str("keepAwake")); }), "");
      EXPECT_EQ(test::text(app->systemIdleMode()), "keepAwake");
      // Modes are matched by exact case, so "KEEPAWAKE" is refused as a value.
      EXPECT_EQ(error([&] { app->setSystemIdleMode(str("KEEPAWAKE")); }),
                "ArgumentError 2008: 2008:systemIdleMode");
      // Null gives another error class and another name than a wrong value: TypeError on
      // "idleMode", not ArgumentError on "systemIdleMode".
      EXPECT_EQ(error([&] { app->setSystemIdleMode(nullptr); }), "TypeError 2007: 2007:idleMode");
      // Neither refused call has changed the mode.
      EXPECT_EQ(test::text(app->systemIdleMode()), "keepAwake");
      EXPECT_EQ(error([&] { app->setSystemIdleMode(str("normal")); }), "");
    }
    // Four calls were made but only the two accepted ones reached the platform, in order.
    EXPECT_EQ(platform.journal, (std::vector<std::string>{"keepAwake", "normal"}));
    // Remote code is refused on reading as well as on writing. "normal" is a valid mode, so the
    // error comes from who is calling and not from the value.
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    EXPECT_EQ(error([&] { app->systemIdleMode(); }), "SecurityError 3205: 3205:");
    EXPECT_EQ(error([&] { app->setSystemIdleMode(str("normal")); }), "SecurityError 3205: 3205:");
  });
}

TEST_F(ApplicationClassesTest, ExitReachesThePlatformWithItsCode) {
  run([&] {
    // The recording platform returns from runtimeExit, so the test carries on and can read the
    // journal.
    application()->exit(3);
    EXPECT_EQ(platform.journal, (std::vector<std::string>{"exit 3"}));
  });
}

TEST_F(ApplicationClassesTest, ALaunchWithoutFilesInvokesWithNoArgumentsAndTheRoot) {
  // Declared before the service is set up, because the lambda captures it by reference and the
  // manager is built over it.
  PathOnlyFiles files;
  player->fileReferenceManagers = [&](CorePlayer& owner) -> player::FileReferenceService* {
    return new PlatformFileReferenceManager(owner.parts(), files);
  };
  run([&] {
    // application() ended its own code context on return, and making the event also makes a File,
    // so a context is set up again here.
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    ApplicationObject* app = application();
    EventObject* event = pin(app->newInvokeEvent({}));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(test::text(event->type()), "invoke");
    EXPECT_FALSE(event->bubbles());
    EXPECT_FALSE(event->cancelable());
    // Read as a public property, the way a script listener would see it.
    const Atom arguments = top->getPublicProperty(event->asAtom(), "arguments");
    ASSERT_FALSE(atomIsNull(arguments));
    EXPECT_EQ(static_cast<ArrayObject*>(atomPtr(arguments))->getLength(), 0u);
    const Atom directory = top->getPublicProperty(event->asAtom(), "currentDirectory");
    ASSERT_FALSE(atomIsNull(directory));
    // Comparing traits asks for an instance of exactly the File class; a subclass would not pass.
    EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(directory))->traits(),
              top->getClassById(p::cls::File)->traits()->itraits);
    EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(directory, "nativePath"))), "/");
    // Hides the outer files on purpose of the call below: two names, one with a space in it, must
    // give an arguments Array of length 2.
    const char* files[] = {"a.txt", "b c"};
    event = app->newInvokeEvent(files);
    EXPECT_EQ(
        static_cast<ArrayObject*>(atomPtr(top->getPublicProperty(event->asAtom(), "arguments")))->getLength(),
        2u);
    // The dispatch goes through the object's script dispatchEvent; nothing
    // listens, so nothing prevents the default.
    EXPECT_FALSE(app->dispatchInvoke({}));
  });
}

TEST_F(ApplicationClassesTest, IconsAnswerEmptyValuesAndKeepWhatTheyMayKeep) {
  run([&] {
    auto* dock = make<DockIconObject>(p::cls::DockIcon);
    ArrayObject* images = pin(top->arrayClass()->newArray());
    dock->setBitmaps(images);
    EXPECT_EQ(dock->bitmaps()->getLength(), 0u);
    // The Array given is empty too, so the length above proves little; it is the differing
    // identity that shows it was not kept.
    EXPECT_NE(dock->bitmaps(), images);
    EXPECT_EQ(dock->width(), 0);
    EXPECT_EQ(dock->height(), 0);
    dock->bounce(nullptr);  // no platform icon: not even the null check
    ScriptObject* menu = pin(top->constructWithSignature(top->getClassById(p::cls::NativeMenu)));
    dock->setMenu(menu);
    // setMenu returns before its store when no icon is attached, so even a real NativeMenu reads
    // back as null.
    EXPECT_EQ(dock->menu(), nullptr);

    auto* tray = make<SystemTrayIconObject>(p::cls::SystemTrayIcon);
    tray->setTooltip(str("tip"));
    // The tooltip and the menu go to the same object with different results: the tooltip is stored
    // first, the menu is dropped.
    tray->setMenu(menu);
    EXPECT_EQ(test::text(tray->tooltip()), "tip");
    EXPECT_EQ(tray->menu(), nullptr);
    EXPECT_EQ(tray->bitmaps()->getLength(), 0u);

    auto* windowIcon = make<NativeWindowIconObject>(p::cls::NativeWindowIcon);
    // Null until set, unlike the dock and tray icons, which answer a new empty Array.
    EXPECT_EQ(windowIcon->bitmaps(), nullptr);
    windowIcon->setBitmaps(images);
    // The same Array comes back, not a copy.
    EXPECT_EQ(windowIcon->bitmaps(), images);
    EXPECT_EQ(windowIcon->width(), 0);
    EXPECT_EQ(windowIcon->height(), 0);
  });
}

TEST_F(ApplicationClassesTest, AFilePromiseWrapperKeepsTheContextOfItsMaker) {
  run([&] {
    player::SecurityContext* maker = security().remote(0);
    // Has to be running before the instance is made, because the native constructor reads the
    // current code context and stores its security context.
    test::RunningCode code(core, nullptr, maker, domainEnv);
    ClassClosure* cls = top->getClassById(p::cls::FilePromiseWrapper);
    // Calls createInstance directly, so the native constructor is what is tested here and no
    // script constructor takes part.
    auto* wrapper = pin(static_cast<FilePromiseWrapperObject*>(
        cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    EXPECT_EQ(wrapper->securityContext(), maker);
    wrapper->nativeOnDataSourceProgress(1, 2);
    wrapper->nativeOnDataSourceEvent(str("open"));
  });
}

}  // namespace
}  // namespace velmora
