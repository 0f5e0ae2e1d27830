// Clipboard's compiled members over a back end that records every call and
// keeps what it is given: standard formats through their converters,
// refused system formats, script formats by reference and as AMF copies,
// the transfer modes and their fallbacks, the dead-clipboard error on every
// checked member, the file-list and file-promise-list type errors before
// any store, the promises read back from wrappers, the deferred handler and
// its storing flag, movie versions below 10; then the file promise
// wrapper's listener symmetry and the drag-and-drop classes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/core/tests/BlockMemberCalls.h"
#include "gc/roots/GCRoot.h"
#include "binding/desktop/ClipboardClasses.h"
#include "binding/desktop/tests/filepromisefixturesAbc.h"
#include "binding/events/tests/EventFixture.h"
#include "library/player/playerAbc/desktop/Clipboard.h"
#include "library/player/playerAbc/desktop/DragAndDrop.h"
#include "library/player/playerAbc/desktop/FilePromises.h"
#include "library/player/playerAbc/net/URLLoading.h"
#include "library/player/testsupport/FixtureBlocks.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Keeps each value under its format in a pinned object and records each
// call as "name(format)".
class RecordingClipboard final : public ZVClipboard {
 public:
  // The log is held by reference and belongs to the fixture, so entries stay readable whatever
  // becomes of the back end. The private flag is passed on to the base class; the general
  // clipboard's test gives false.
  RecordingClipboard(ClipboardObject* owner, ScriptObject* store, std::vector<std::string>& log,
                     bool isPrivate = true)
      : ZVClipboard(owner, isPrivate), m_store(store), m_log(log) {}
  // Clears the base class's flag, after which the checked Clipboard members throw their
  // dead-clipboard error.
  void kill() { m_alive = false; }

  // Lists the names in the order they were stored, in a new Array per call. A format stored twice
  // is listed twice, and text put by putString is not listed.
  ArrayObject* formats() override {
    ArrayObject* list = m_store->toplevel()->arrayClass()->newArray();
    for (const std::string& format : m_formats) {
      const Atom name = text(format);
      list->push(&name, 1);
    }
    return list;
  }
  Atom getObjectReference(String* format) override { return read("getObjectReference", format); }
  void putObjectReference(String* format, Atom object) override {
    write("putObjectReference", format, object);
  }
  // Read from its start, as a platform's copy would be.
  ScriptObject* getByteArray(String* format) override {
    ScriptObject* bytes = atomObjectOrNull(read("getByteArray", format));
    // The store holds a single ByteArray per format. Without the reset, a second clone read would
    // start where the first one left the position and find no data.
    if (bytes)
      static_cast<PlayerToplevel*>(m_store->toplevel())
          ->setPublicProperty(bytes->asAtom(), "position", m_store->core()->intToAtom(0));
    return bytes;
  }
  void putByteArray(String* format, ScriptObject* bytes) override {
    // Dereferences bytes, so callers must pass an object, not null.
    write("putByteArray", format, bytes->asAtom());
  }
  // The text is kept as a C++ string, and each read builds a String from it; null means that no
  // text was put.
  String* getString() override {
    m_log.push_back("getString");
    return m_text ? static_cast<String*>(atomPtr(text(*m_text))) : nullptr;
  }
  void putString(String* value) override {
    m_log.push_back("putString(" + test::text(value) + ")");
    m_text = test::text(value);
  }
  void putFileList(ArrayObject* paths) override {
    // Paths are joined by commas, so two entries log as "putFileList(a,b)" and an empty list as
    // "putFileList()".
    std::string joined;
    for (uint32_t i = 0; i < paths->getLength(); ++i)
      joined += (i ? "," : "") + test::text(atomToString(m_store->core(), paths->getUintProperty(i)));
    m_log.push_back("putFileList(" + joined + ")");
  }
  bool supportsFilePromise() override { return promises; }
  ArrayObject* getFilePromiseList() override {
    m_log.push_back("getFilePromiseList");
    // Hands out the test's own Array as it is, which lets a test plant a list that setData would
    // have refused.
    return promiseList;
  }
  void putFilePromiseList(ArrayObject* wrappers) override {
    // Records the length but keeps nothing; what is read back is whatever the test put in
    // promiseList.
    m_log.push_back("putFilePromiseList(" + std::to_string(wrappers->getLength()) + ")");
  }
  void setHandler(String* format, ScriptObject* handler) override {
    write("setHandler", format, handler->asAtom());
  }
  // File promises, when the test turns them on: the list the back end holds.
  bool promises = false;
  // A plain pointer that does not keep its Array alive, so a test pins the Array it sets here.
  ArrayObject* promiseList = nullptr;
  // Gives a test the function that was registered for the format, so the test can call it as a
  // platform would when the data is asked for.
  Atom handler(const std::string& format) { return m_store->getAtomProperty(text("h:" + format)); }

 private:
  Atom text(const std::string& s) {
    // Interned, so that equal text gives the same atom and a later read finds the key an earlier
    // write used.
    return m_store->core()->internString(m_store->core()->newStringFromUtf8WithLength(s))->asAtom();
  }
  Atom read(const char* what, String* format) {
    // Logged before the lookup, so a read that finds nothing still shows in the log.
    m_log.push_back(std::string(what) + "(" + test::text(format) + ")");
    return m_store->getAtomProperty(text(test::text(format)));
  }
  void write(const char* what, String* format, Atom value) {
    const std::string name = test::text(format);
    m_log.push_back(std::string(what) + "(" + name + ")");
    // A handler goes under its own "h:" key, such as "h:nimbo:reference:F", and returns before the
    // format is listed. It therefore neither overwrites a stored value nor counts as one.
    if (std::string(what) == "setHandler") {
      m_store->setAtomProperty(text("h:" + name), value);
      return;
    }
    m_store->setAtomProperty(text(name), value);
    // Added without a check for duplicates.
    m_formats.push_back(name);
  }

  // Not rooted here: the tests pin the store object before they pass it in.
  ScriptObject* m_store;
  std::vector<std::string>& m_log;
  std::optional<std::string> m_text;
  std::vector<std::string> m_formats;
};

class ClipboardBodiesTest : public test::EventTest {
 protected:
  // A script-made clipboard on a recording back end, made by code of the
  // movie version.
  ClipboardObject* clipboard(int32_t version = 10) {
    // Filled in by the lambda, because the construction runs inside error(), which turns a throw
    // into text to compare.
    ClipboardObject* made = nullptr;
    EXPECT_EQ(
        error([&] {
          // The version goes into the context and also into the file name, v9.swf for 9, so
          // clipboards of different versions come from different addresses.
          test::RunningCode code(
              core, nullptr,
              security().make(("http://a.example/v" + std::to_string(version) + ".swf").c_str(), version),
              domainEnv);
          // Pinned because the tests use the clipboard through a raw pointer long after this code
          // context has ended.
          made = pin(static_cast<ClipboardObject*>(
              top->constructWithSignature(top->getClassById(p::cls::Clipboard))));
        }),
        "");
    ScriptObject* store = pin(atomObject(top->objectClass()->construct(0, nullptr)));
    // The back end wants its owner, so the clipboard is made first and given the recording back
    // end afterwards.
    auto backEnd = std::make_unique<RecordingClipboard>(made, store, log);
    // Taken before the move empties the unique_ptr. Each further call of clipboard() points
    // recording at the newest back end, so kill() and promises act on the clipboard made last.
    recording = backEnd.get();
    made->setBackEnd(std::move(backEnd));
    return made;
  }
  Atom s(const char* text) { return str(text)->asAtom(); }
  Atom call(Atom receiver, uint32_t name, std::vector<Atom> args = {}) {
    // Runs a compiled member by its method number, so the tests cover the class's own code and not
    // just the natives beneath it.
    return test::callBlockMember(core, top, receiver, name, std::move(args));
  }
  Atom setData(ClipboardObject* c, Atom format, Atom data, bool serializable = true) {
    return call(c->asAtom(), p::mn::Clipboard_setData, {format, data, serializable ? kTrueAtom : kFalseAtom});
  }
  Atom getData(ClipboardObject* c, Atom format, const char* mode = "originalPreferred") {
    return call(c->asAtom(), p::mn::Clipboard_getData, {format, s(mode)});
  }
  // A plain object with one public property, pinned so that its atom can be compared by identity
  // later.
  ScriptObject* object(const char* name, Atom value) {
    ScriptObject* o = pin(atomObject(top->objectClass()->construct(0, nullptr)));
    top->setPublicProperty(o->asAtom(), name, value);
    return o;
  }
  std::string logText() {
    // Empties the log as it reads it: each check sees only what happened since the last one, and a
    // bare call throws old entries away.
    std::string all;
    for (const std::string& entry : log) all += (all.empty() ? "" : " ") + entry;
    log.clear();
    return all;
  }

  // The data-source event types of a file promise that the object has a
  // listener for, in the wrapper's order.
  std::string listening(ScriptObject* source) {
    static const char* const kTypes[] = {"open",          "close",      "complete",
                                         "progress",      "socketData", "ioError",
                                         "securityError", "httpStatus", "httpResponseStatus"};
    std::string heard;
    // Asks the object through its script method hasEventListener, so the answer is independent of
    // what the wrapper believes it registered. The order of kTypes fixes the order in the expected
    // strings.
    for (const char* type : kTypes)
      if (top->callMethodWithSignature(source->asAtom(), "hasEventListener", str(type)) == kTrueAtom)
        heard += std::string(heard.empty() ? "" : ",") + type;
    return heard;
  }

  std::vector<std::string> log;
  RecordingClipboard* recording = nullptr;
};

TEST_F(ClipboardBodiesTest, FormatsGoThroughTheirConvertersOrByReferenceAndCopy) {
  run([&] {
    ClipboardObject* c = clipboard();
    log.clear();
    // A standard format goes to its own typed back-end call, with no prefix and no second copy.
    EXPECT_EQ(setData(c, s("nimbo:text"), s("ketab")), kTrueAtom);
    EXPECT_EQ(logText(), "putString(ketab)");
    EXPECT_EQ(test::text(atomToString(core, getData(c, s("nimbo:text")))), "ketab");
    EXPECT_EQ(logText(), "getString");
    // Names that begin like system formats but are not known as such: the answer is false, without
    // an error and without a back-end call.
    for (const char* refused : {"plumo:text", "nimbo:nothing"}) {
      EXPECT_EQ(setData(c, s(refused), s("x")), kFalseAtom) << refused;
      EXPECT_EQ(logText(), "") << refused;
    }

    ScriptObject* value = object("day", core->intToAtom(12));
    EXPECT_EQ(setData(c, s("F"), value->asAtom()), kTrueAtom);
    // One script format is stored twice: "F" becomes nimbo:reference:F for the object itself and
    // nimbo:serialization:F for its AMF bytes.
    EXPECT_EQ(logText(), "putObjectReference(nimbo:reference:F) putByteArray(nimbo:serialization:F)");
    EXPECT_EQ(getData(c, s("F")), value->asAtom());
    EXPECT_EQ(getData(c, s("F"), "originalOnly"), value->asAtom());
    // The copy is another object with the same contents: its atom differs, but day is still 12.
    const Atom copy = getData(c, s("F"), "cloneOnly");
    ASSERT_TRUE(atomIsObject(copy) && !atomIsNull(copy));
    EXPECT_NE(copy, value->asAtom());
    EXPECT_EQ(top->getPublicProperty(copy, "day"), core->intToAtom(12));
    EXPECT_NE(getData(c, s("F"), "cloneOnly"), copy) << "a new copy on every read";
    EXPECT_EQ(getData(c, s("nimbo:reference:F")), value->asAtom()) << "no second prefix";

    // Drops the entries that the reads above left behind.
    logText();
    // With serializable false the AMF copy is left out. That is why cloneOnly finds null below,
    // while clonePreferred can still fall back to the reference.
    EXPECT_EQ(setData(c, s("G"), value->asAtom(), false), kTrueAtom);
    EXPECT_EQ(logText(), "putObjectReference(nimbo:reference:G)");
    EXPECT_EQ(getData(c, s("G"), "cloneOnly"), kNullObjectAtom);
    EXPECT_EQ(getData(c, s("G"), "clonePreferred"), value->asAtom()) << "falls back to the original";
    EXPECT_EQ(getData(c, s("H"), "originalPreferred"), kNullObjectAtom);
    // hasFormat compares the names as they are stored, so the prefixed name is found and the bare
    // "G" is not, although getData accepts "G".
    EXPECT_EQ(call(c->asAtom(), p::mn::Clipboard_hasFormat, {s("nimbo:reference:G")}), kTrueAtom);
    EXPECT_EQ(call(c->asAtom(), p::mn::Clipboard_hasFormat, {s("G")}), kFalseAtom);

    // A mode that is none of the four only matters when the direct read is empty.
    EXPECT_EQ(test::text(atomToString(core, getData(c, s("nimbo:text"), "bogus"))), "ketab");
    // Nothing is stored under the bare name "F", so the direct read is empty and the mode gets
    // looked at; for text the direct read had already answered.
    EXPECT_EQ(error([&] { getData(c, s("F"), "bogus"); }), "Error 0: Illegal value for transferMode: bogus");
    // The first store is valid and passes; the string given as rtf is what throws. Only the first
    // 14 characters are compared, the length of "TypeError 1034", which leaves out the rest of the
    // message.
    EXPECT_EQ(error([&] {
                setData(c, s("nimbo:text"), s("a"));
                setData(c, s("nimbo:rtf"), s("x"));
              }).substr(0, 14),
              "TypeError 1034")
        << "the converter's parameter type";
  });
}

TEST_F(ClipboardBodiesTest, ADeadClipboardRefusesEveryCheckedMember) {
  run([&] {
    ClipboardObject* c = clipboard();
    // The clipboard is killed after it was made and given its back end, so the errors come from
    // the member calls and not from construction.
    recording->kill();
    log.clear();
    const std::string dead = "IllegalOperationError 0: Attempt to access a dead clipboard";
    // A standard and a script format are both tried, because they take different ways to the back
    // end.
    EXPECT_EQ(error([&] { setData(c, s("nimbo:text"), s("x")); }), dead);
    EXPECT_EQ(error([&] { setData(c, s("F"), s("x")); }), dead);
    EXPECT_EQ(error([&] {
                // The handler is a real function, so a dead clipboard is the only thing left to
                // refuse.
                call(c->asAtom(), p::mn::Clipboard_setDataHandler,
                     {s("F"), function([](int32_t, Atom*) { return kUndefinedAtom; })->asAtom(), kTrueAtom});
              }),
              dead);
    EXPECT_EQ(error([&] { getData(c, s("F")); }), dead);
    EXPECT_EQ(error([&] { call(c->asAtom(), p::mn::Clipboard_hasFormat, {s("F")}); }), dead);
    EXPECT_EQ(logText(), "") << "nothing reached the back end";
  });
}

TEST_F(ClipboardBodiesTest, FileListsAreCheckedBeforeAnythingIsStored) {
  run([&] {
    ClipboardObject* c = clipboard();
    log.clear();
    ArrayObject* list = top->arrayClass()->newArray();
    // A path as a String looks like a file but is no File, which is enough for the whole list to
    // be refused.
    const Atom notAFile = s("/tmp/x");
    list->push(&notAFile, 1);
    EXPECT_EQ(error([&] { setData(c, s("nimbo:file list"), list->asAtom()); }),
              "TypeError 0: Data for file list format must be an array of Files");
    EXPECT_EQ(logText(), "");
    // An empty Array has no element that could fail the type check, so it is stored, as a list of
    // no paths.
    EXPECT_EQ(setData(c, s("nimbo:file list"), top->arrayClass()->newArray()->asAtom()), kTrueAtom);
    EXPECT_EQ(logText(), "putFileList()");
    // An unsupported format is answered with false and not with an error, even for a list that
    // would pass the type check.
    EXPECT_EQ(setData(c, s("nimbo:file promise list"), top->arrayClass()->newArray()->asAtom()), kFalseAtom)
        << "no file-promise support";
    EXPECT_EQ(logText(), "");

    // With promises supported: a value that is no IFilePromise stores
    // nothing; a held list that is not of wrappers is refused on reading;
    // wrappers give back their promises.
    recording->promises = true;
    EXPECT_EQ(error([&] { setData(c, s("nimbo:file promise list"), list->asAtom()); }),
              "TypeError 0: Data for file promise list format must be an array of IFilePromises");
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(setData(c, s("nimbo:file promise list"), top->arrayClass()->newArray()->asAtom()), kTrueAtom);
    EXPECT_EQ(logText(), "putFilePromiseList(0)");
    // Put straight into the back end, past the checks of setData, to reach the check that getData
    // makes on what it reads.
    recording->promiseList = pin(list);
    EXPECT_EQ(error([&] { getData(c, s("nimbo:file promise list")); }),
              "TypeError 0: An unexpected error occurred while retrieving file promise clipboard data.");
    ArrayObject* wrappers = pin(top->arrayClass()->newArray());
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    // The wrapper is made around a null promise, so unwrapping it has a result that cannot be
    // confused with the wrapper itself.
    const Atom wrapper = top->constructWithSignature(top->getClassById(p::cls::FilePromiseWrapper),
                                                     AtomArgument{kNullObjectAtom})
                             ->asAtom();
    wrappers->push(&wrapper, 1);
    recording->promiseList = wrappers;
    const Atom promised = getData(c, s("nimbo:file promise list"));
    ASSERT_TRUE(atomIsObject(promised) && !atomIsNull(promised));
    EXPECT_NE(promised, wrappers->asAtom()) << "a new Array of the promises";
    EXPECT_EQ(static_cast<ArrayObject*>(atomPtr(promised))->getLength(), 1u);
    // The element is the wrapper's promise, null here; if the wrappers were handed back as they
    // are, it would be an object.
    EXPECT_TRUE(atomIsNull(static_cast<ArrayObject*>(atomPtr(promised))->getUintProperty(0)));
  });
}

TEST_F(ClipboardBodiesTest, TheDeferredHandlerStoresThroughSetDataAndClearsItsFlag) {
  run([&] {
    // Both versions go through the same steps, and the difference shows only when the handler's
    // undefined answer is stored.
    for (int32_t version : {9, 10}) {
      ClipboardObject* c = clipboard(version);
      log.clear();
      int calls = 0;
      ScriptObject* handler = function([&](int32_t, Atom*) {
        // The answer of a script function without a return statement.
        ++calls;
        return kUndefinedAtom;
      });
      // With serializable false only the reference format gets a handler, hence the single
      // setHandler entry below.
      EXPECT_EQ(call(c->asAtom(), p::mn::Clipboard_setDataHandler, {s("F"), handler->asAtom(), kFalseAtom}),
                kTrueAtom);
      EXPECT_EQ(logText(), "setHandler(nimbo:reference:F)");
      // This is the function the back end holds. Calling it runs the script's handler and then
      // stores the answer through setData, as the count and the log below show.
      const Atom deferred = recording->handler("nimbo:reference:F");
      ASSERT_TRUE(atomIsObject(deferred));
      const std::string thrown = error([&] {
        // argv holds just the receiver, and a receiver is not counted as an argument, so argc is
        // 0.
        Atom argv[1] = {kNullObjectAtom};
        static_cast<ScriptObject*>(atomPtr(deferred))->call(0, argv);
      });
      EXPECT_EQ(calls, 1);
      // From version 10 on, an undefined answer is refused as missing data. Below that it is
      // stored as null, so the handler's entry is followed by a real store.
      if (version >= 10) {
        EXPECT_EQ(thrown, "TypeError 2007: 2007:data") << "undefined data";
      } else {
        EXPECT_EQ(thrown, "");
        EXPECT_EQ(logText(), "putObjectReference(nimbo:reference:F)") << "null is stored";
      }
    }
    // Code of version 9 gets false for a null format and may store null data; code of version 10
    // gets a TypeError for the same null format.
    ClipboardObject* old = clipboard(9);
    EXPECT_EQ(error([&] { EXPECT_EQ(setData(old, kNullStringAtom, s("x")), kFalseAtom); }), "");
    EXPECT_EQ(setData(old, s("F"), kNullObjectAtom), kTrueAtom);
    ClipboardObject* current = clipboard(10);
    EXPECT_EQ(error([&] { setData(current, kNullStringAtom, s("x")); }), "TypeError 2007: 2007:format");
    EXPECT_EQ(
        error([&] {
          call(current->asAtom(), p::mn::Clipboard_setDataHandler, {s("F"), kNullObjectAtom, kTrueAtom});
        }),
        "TypeError 2007: 2007:handler");
  });
}

// The general clipboard refuses remote writes outside a user action; the
// deferred handler's store passes while its flag is set, and the flag is
// off again after the store, also when the store throws.
TEST_F(ClipboardBodiesTest, TheStoringFlagOpensTheGeneralClipboardOnlyWhileAHandlerStores) {
  // A local object that the player's security contexts point to, so it has to be taken out again
  // before the test returns.
  test::UserActionHost securityHost;
  player->securityContexts().setHost(&securityHost);
  run([&] {
    // Remote code stays current for the whole test, so every store below is judged as coming from
    // it.
    test::RunningCode code(core, nullptr, security().make("http://b.example/g.swf", 10), domainEnv);
    // The general clipboard is the class's own object and not one made by clipboard(), so it is
    // given its recording back end by hand, marked as not private.
    auto* general = static_cast<ClipboardObject*>(
        atomPtr(top->getPublicProperty(top->getClassById(p::cls::Clipboard)->asAtom(), "generalClipboard")));
    ScriptObject* store = pin(atomObject(top->objectClass()->construct(0, nullptr)));
    auto backEnd = std::make_unique<RecordingClipboard>(general, store, log, false);
    recording = backEnd.get();
    general->setBackEnd(std::move(backEnd));
    Atom answer = s("kept");
    // Captures answer by reference, so changing the variable later changes what the registered
    // handler returns.
    ScriptObject* handler = function([&](int32_t, Atom*) { return answer; });
    // Registering a handler is a write too, so the user action is on for this one call and off for
    // all that follows.
    securityHost.userAction = true;
    EXPECT_EQ(
        call(general->asAtom(), p::mn::Clipboard_setDataHandler, {s("F"), handler->asAtom(), kFalseAtom}),
        kTrueAtom);
    securityHost.userAction = false;
    const std::string refused = "SecurityError 2191: 2191:";
    // The control case: outside a user action, a direct store is refused before any handler has
    // run.
    EXPECT_EQ(error([&] { setData(general, s("F"), s("direct")); }), refused);
    // Fetches the registered function and calls it, as the platform would when the data is pasted,
    // and returns the error text.
    auto runDeferred = [&] {
      return error([&] {
        Atom argv[1] = {kNullObjectAtom};
        atomObject(recording->handler("nimbo:reference:F"))->call(0, argv);
      });
    };
    log.clear();
    // The same store that was refused a moment ago now passes, because it is made by the handler
    // while the flag is set.
    EXPECT_EQ(runDeferred(), "");
    EXPECT_EQ(logText(), "putObjectReference(nimbo:reference:F)");
    EXPECT_EQ(error([&] { setData(general, s("F"), s("direct")); }), refused) << "the flag is off again";
    // Version 10 code refuses undefined data, so the store throws in the middle of the deferred
    // call. The flag then has to be cleared on the way out as well, or the direct store below
    // would pass.
    answer = kUndefinedAtom;
    EXPECT_EQ(runDeferred(), "TypeError 2007: 2007:data");
    EXPECT_EQ(error([&] { setData(general, s("F"), s("direct")); }), refused) << "off after a throw too";
  });
  // securityHost is about to go out of scope, and the player would keep a dangling pointer to it.
  player->securityContexts().setHost(nullptr);
}

TEST_F(ClipboardBodiesTest, ASecondClipboardKeepsTheFormatMap) {
  run([&] {
    clipboard();
    ClassClosure* cls = top->getClassById(p::cls::Clipboard);
    // Slot ids count from 1 and getSlotAtom counts from 0, hence the subtraction. The atom is
    // compared by identity, so a map rebuilt with equal contents would fail.
    const Atom first = cls->getSlotAtom(p::slot::Clipboard_static__fromPlumo - 1);
    clipboard();
    EXPECT_EQ(cls->getSlotAtom(p::slot::Clipboard_static__fromPlumo - 1), first);
  });
}

TEST_F(ClipboardBodiesTest, DragOptionsAndTheFixedDragManager) {
  run([&] {
    ScriptObject* options = top->constructWithSignature(top->getClassById(p::cls::NativeDragOptions));
    const auto text = [&] {
      return test::text(atomToString(core, top->callMethodWithSignature(options->asAtom(), "toString")));
    };
    EXPECT_EQ(text(), "[NativeDragOptions allowCopy=true,allowMove=true,allowLink=true]");
    // One option is changed, and only its own field in the text may follow.
    top->setPublicProperty(options->asAtom(), "allowMove", kFalseAtom);
    EXPECT_EQ(text(), "[NativeDragOptions allowCopy=true,allowMove=false,allowLink=true]");
    const Atom manager = top->getClassById(p::cls::NativeDragManager)->asAtom();
    // The assignment raises no error, yet the value read back is still "none".
    top->setPublicProperty(manager, "dropAction", s("copy"));
    EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(manager, "dropAction"))), "none");
    EXPECT_EQ(top->getPublicProperty(manager, "isDragging"), kFalseAtom);
    EXPECT_EQ(top->getPublicProperty(manager, "isSupported"), kFalseAtom);
    EXPECT_EQ(top->getPublicProperty(manager, "dragInitiator"), kNullObjectAtom);
  });
}

TEST_F(ClipboardBodiesTest, APromiseWrapperRemovesTheListenersItAdds) {
  run([&] {
    ScriptObject* wrapper = nullptr;
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    ASSERT_EQ(error([&] {
                // A null promise is accepted; filePromise then simply reads as null.
                wrapper = pin(top->constructWithSignature(top->getClassById(p::cls::FilePromiseWrapper),
                                                          AtomArgument{kNullObjectAtom}));
              }),
              "");
    EXPECT_EQ(top->getPublicProperty(wrapper->asAtom(), "filePromise"), kNullObjectAtom);
    // A bare EventDispatcher is enough here, since only the adding and removing of listeners is
    // looked at.
    ScriptObject* source = pin(top->constructWithSignature(top->getClassById(p::cls::EventDispatcher)));
    call(wrapper->asAtom(), p::mn::FilePromiseWrapper_registerEventHandlers, {source->asAtom()});
    EXPECT_EQ(listening(source),
              "open,close,complete,progress,socketData,ioError,securityError,httpStatus,httpResponseStatus");
    // An event listener is removed only by the function that was added. An empty answer therefore
    // shows that the wrapper passes the same functions both times.
    call(wrapper->asAtom(), p::mn::FilePromiseWrapper_unregisterEventHandlers, {source->asAtom()});
    EXPECT_EQ(listening(source), "");
    // A null source is passed over without an error; open relies on this for a promise that has no
    // data source.
    call(wrapper->asAtom(), p::mn::FilePromiseWrapper_registerEventHandlers, {kNullObjectAtom});
  });
}

// open and close of a wrapped script promise: listeners on the data source
// only when the promise says it is asynchronous, each time asked again, so
// a promise that changes its answer in between leaves them behind.
TEST_F(ClipboardBodiesTest, OpenAndCloseListenOnlyWhileThePromiseIsAsynchronous) {
  run([&] {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    namespace x = abc::filepromisefixtures;
    void* kept[3] = {};
    // Set up before the fixture block runs, so that the collector sees what the block puts into
    // kept. It has to last as long as the script's classes are in use.
    gc::GCRoot keptRoot(core->gc(), kept, sizeof kept);
    ScriptMethodEnv* script =
        test::runFixtureBlock(core, &x::kDescriptor, x::kMethodCount, x::kClassCount, x::kNativeClasses,
                              x::kNativeMethods, domainEnv, top, kept);
    // The promise is a script class of the fixture, so it is found by its qualified name in the
    // global object of the script that defines it.
    const Multiname name(core->internNamespace(core->newNamespace(core->internLatin1("fx.filepromises"))),
                         core->internLatin1("FakeFilePromise"));
    ScriptObject* global = script->global();
    auto* promiseClass = static_cast<ClassClosure*>(
        atomPtr(top->getPropertyByBinding(global->asAtom(), &name, global->vtable)));
    ScriptObject* promise = pin(top->constructWithSignature(promiseClass));
    ScriptObject* source = pin(top->constructWithSignature(top->getClassById(p::cls::URLStream)));
    // Writes the promise's slots directly, without running any script of it. Slot ids count from
    // 1, the setter from 0.
    auto set = [&](uint32_t slot, Atom value) { promise->coerceAndSetSlotAtom(slot - 1, value); };
    set(x::slot::FakeFilePromise_source, source->asAtom());
    ScriptObject* wrapper = pin(top->constructWithSignature(top->getClassById(p::cls::FilePromiseWrapper),
                                                            AtomArgument{promise->asAtom()}));
    EXPECT_EQ(top->getPublicProperty(wrapper->asAtom(), "filePromise"), promise->asAtom());
    const Atom w = wrapper->asAtom();
    // The wrapper passes the question on to the promise, whose fixture class answers this name.
    EXPECT_EQ(test::text(atomToString(core, call(w, p::mn::FilePromiseWrapper_relativePath))),
              "promised.txt");
    const std::string all =
        "open,close,complete,progress,socketData,ioError,securityError,httpStatus,httpResponseStatus";

    // open returns the data source for a synchronous promise too; what it leaves out is the
    // listening.
    EXPECT_EQ(call(w, p::mn::FilePromiseWrapper_open), source->asAtom());
    EXPECT_EQ(listening(source), "") << "a synchronous promise";
    call(w, p::mn::FilePromiseWrapper_close);
    // close reaches the promise whether or not there were listeners to remove, so the counter is 1
    // here and 2 after the asynchronous round.
    EXPECT_EQ(atomToInt32(promise->getSlotAtom(x::slot::FakeFilePromise_closes - 1)), 1);

    set(x::slot::FakeFilePromise_async, kTrueAtom);
    call(w, p::mn::FilePromiseWrapper_open);
    EXPECT_EQ(listening(source), all);
    call(w, p::mn::FilePromiseWrapper_close);
    EXPECT_EQ(listening(source), "");
    EXPECT_EQ(atomToInt32(promise->getSlotAtom(x::slot::FakeFilePromise_closes - 1)), 2);

    // Opened while asynchronous, closed while synchronous: close takes the branch without
    // listeners and removes nothing, so all nine stay on the source.
    call(w, p::mn::FilePromiseWrapper_open);
    set(x::slot::FakeFilePromise_async, kFalseAtom);
    call(w, p::mn::FilePromiseWrapper_close);
    EXPECT_EQ(listening(source), all) << "isAsync is asked again by close";

    set(x::slot::FakeFilePromise_async, kTrueAtom);
    set(x::slot::FakeFilePromise_source, kNullObjectAtom);
    // open gets null from the promise, has nothing to listen on and returns that null without an
    // error.
    EXPECT_EQ(error([&] { EXPECT_TRUE(atomIsNull(call(w, p::mn::FilePromiseWrapper_open))); }), "")
        << "an asynchronous promise without a data source";
  });
}

}  // namespace
}  // namespace velmora
