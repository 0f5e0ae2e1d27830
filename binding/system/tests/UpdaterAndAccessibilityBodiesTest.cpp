// The compiled halves of the system updater, its product manager and the
// accessibility classes on a player core: an update request is refused with
// one status event and never upgrades; failures and ends of the manager
// reach the updater's listeners as the Part's events; download paths with
// anything but plain names are refused before the native call, folders
// also when the file name is null; the base accessibility implementation's
// empty answers and its two overridable queries' errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/events/EventDispatcherClasses.h"
#include "library/player/playerAbc/events/Event.h"
#include "binding/events/tests/EventFixture.h"
#include "library/player/playerAbc/system/AccessibilityClasses.h"
#include "library/player/playerAbc/system/SystemUpdater.h"
#include "player/core/tests/PlayerFixture.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

class UpdaterBodiesTest : public test::EventTest {
 protected:
  // The events the object dispatches, "type" or "type code level" for a
  // status event, in order.
  void record(ScriptObject* target, std::initializer_list<const char*> types) {
    for (const char* type : types)
      static_cast<EventDispatcherObject*>(target)->addEventListener(
          str(type), listener([this](EventObject* e) { heard.push_back(describe(e)); })->asAtom(), false, 0,
          false);
  }
  std::string describe(EventObject* e) {
    std::string text = test::text(atomToString(core, top->getPublicProperty(e->asAtom(), "type")));
    if (text != "status") return text;
    return text + " " + test::text(atomToString(core, top->getPublicProperty(e->asAtom(), "code"))) + " " +
           test::text(atomToString(core, top->getPublicProperty(e->asAtom(), "level")));
  }
  ArrayObject* names(std::initializer_list<Atom> values) {
    ArrayObject* list = top->arrayClass()->newArray(0);
    for (Atom value : values) list->push(&value, 1);
    return list;
  }
  std::vector<std::string> heard;
  player::test::FakeMovie movie;
};

TEST_F(UpdaterBodiesTest, AnUpdateIsRefusedWithOneStatusEvent) {
  run([&] {
    test::RunningCode code(core, player::test::asMovie(&movie), firstSite.securityContext(), domainEnv);
    ScriptObject* updater = top->constructWithSignature(top->getClassById(cls::SystemUpdater));
    record(updater, {"status", "ioError", "complete", "progress"});
    top->callMethodWithSignature(updater->asAtom(), "update", str("system"));
    EXPECT_EQ(heard, std::vector<std::string>{"status DRM.UpdateFailedNotSupported error"});
    top->callMethodWithSignature(updater->asAtom(), "cancel");
    EXPECT_EQ(heard.size(), 1u);
  });
}

// The manager's failures become one ioError, its ends and any other event
// pass on as clones.
TEST_F(UpdaterBodiesTest, TheManagersEventsReachTheUpdatersListeners) {
  run([&] {
    test::RunningCode code(core, player::test::asMovie(&movie), firstSite.securityContext(), domainEnv);
    ScriptObject* updater = top->constructWithSignature(top->getClassById(cls::SystemUpdater));
    record(updater, {"ioError", "complete", "cancel", "progress", "networkError"});
    const Atom manager = updater->getSlotAtom(abc::player::slot::SystemUpdater__pm - 1);
    ClassClosure* eventClass = top->getClassById(cls::Event);
    for (const char* type : {"networkError", "complete", "progress", "error"})
      top->callMethodWithSignature(manager, "dispatchEvent",
                                   top->constructWithSignature(eventClass, str(type)));
    EXPECT_EQ(heard, (std::vector<std::string>{"ioError", "complete", "ioError"}))
        << "progress is not listened to on the manager";
  });
}

TEST_F(UpdaterBodiesTest, DownloadPathsHoldOnlyPlainNames) {
  run([&] {
    ScriptObject* manager = top->constructWithSignature(top->getClassById(cls::ProductManager));
    const Atom self = manager->asAtom();
    auto download = [&](String* fileName, ArrayObject* folders) {
      return error([&] {
        EXPECT_EQ(top->callMethodWithSignature(self, "download", str("caller"), fileName,
                                               static_cast<ScriptObject*>(folders)),
                  kFalseAtom);
      });
    };
    const std::string refused = "ArgumentError 0: ";
    EXPECT_EQ(download(str("f"), names({})), "");
    EXPECT_EQ(download(str("f"), nullptr), "");
    EXPECT_EQ(download(str("f"), names({str("a")->asAtom(), str("b-2_c")->asAtom()})), "");
    EXPECT_EQ(download(str("f.bin"), nullptr), refused) << "a dot";
    EXPECT_EQ(download(str("f"), names({str("..")->asAtom()})), refused);
    EXPECT_EQ(download(str("f"), names({kNullObjectAtom})).substr(0, 14), "TypeError 1009");
    EXPECT_EQ(download(nullptr, names({str("a/b")->asAtom()})), refused)
        << "a null file name does not skip the folder checks";
    EXPECT_EQ(download(nullptr, names({str("a")->asAtom()})), "");
    EXPECT_EQ(download(nullptr, nullptr), "");
  });
}

TEST_F(UpdaterBodiesTest, TheBaseAccessibilityImplementationAnswersEmptyValues) {
  run([&] {
    ScriptObject* implementation =
        top->constructWithSignature(top->getClassById(cls::AccessibilityImplementation));
    const Atom self = implementation->asAtom();
    EXPECT_EQ(top->getPublicProperty(self, "stub"), kFalseAtom);
    EXPECT_EQ(error([&] { top->callMethodWithSignature(self, "get_accRole", uint32_t(0)); }),
              "Error 2143: 2143:");
    EXPECT_EQ(error([&] { top->callMethodWithSignature(self, "get_accState", uint32_t(0)); }),
              "Error 2144: 2144:");
    for (const char* query : {"get_accName", "get_accValue", "get_accDefaultAction", "accLocation"})
      EXPECT_TRUE(atomIsNull(top->callMethodWithSignature(self, query, uint32_t(0)))) << query;
    EXPECT_EQ(atomToNumber(top->callMethodWithSignature(self, "get_accFocus")), 0);
    EXPECT_TRUE(atomIsNull(top->callMethodWithSignature(self, "getChildIDArray")));
    ScriptObject* properties = top->constructWithSignature(top->getClassById(cls::AccessibilityProperties));
    for (const char* text : {"name", "description", "shortcut"}) {
      const Atom value = top->getPublicProperty(properties->asAtom(), text);
      ASSERT_TRUE(atomIsString(value)) << text;
      EXPECT_EQ(test::text(atomToString(core, value)), "") << text;
    }
    const Atom facade = top->getClassById(cls::Accessibility)->asAtom();
    EXPECT_EQ(top->getPublicProperty(facade, "active"), kFalseAtom);
    EXPECT_EQ(error([&] { top->callMethodWithSignature(facade, "updateProperties"); }),
              "IllegalOperationError 2014: 2014:");
    EXPECT_EQ(error([&] {
                top->callMethodWithSignature(facade, "sendEvent", static_cast<ScriptObject*>(nullptr),
                                             uint32_t(0), uint32_t(0), false);
              }),
              "IllegalOperationError 2014: 2014:")
        << "even while accessibility is not active";
  });
}

}  // namespace
}  // namespace velmora
