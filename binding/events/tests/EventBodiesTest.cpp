// The compiled members of Event, EventDispatcher and the text, error,
// uncaught-error and HTTP status events, called as native code and scripts
// call them on a player core: construction by signature, members by name,
// toString texts, clones (what they share, what target they carry after a
// second dispatch), the error ids of refused arguments, and the response
// headers dispatchHttpStatusEvent parses. Listeners are bound AS3::push
// closures of Arrays, so every event a listener got is in its Array.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/testsupport/FixtureBlocks.h"
#include "binding/events/EventClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/events/tests/eventoverridesAbc.h"
#include "player/movie/PlayerRecords.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Helpers reach script members in two ways: get and callMethodWithSignature go by a public name,
// while blockName and callNamed take a multiname from the library's constant pool, which brings
// its own namespaces. The fixture block with the script subclasses is loaded on first demand, and
// its root must be gone before the base fixture is torn down.
class EventBodiesTest : public test::EventTest {
 protected:
  // The C++ types of the arguments form the signature, so integers are written as int32_t, a null
  // string needs a typed String*, and a raw Atom is wrapped in AtomArgument.
  template <class... A>
  ScriptObject* make(uint32_t classId, A... args) {
    return pin(top->constructWithSignature(top->getClassById(classId), args...));
  }
  std::string textOf(Atom value) { return test::text(atomToString(core, value)); }
  std::string shown(ScriptObject* object) {
    return textOf(top->callMethodWithSignature(object->asAtom(), "toString"));
  }
  Atom get(ScriptObject* object, const char* name) { return top->getPublicProperty(object->asAtom(), name); }
  // The index is one of the p::mn constants and has meaning only in the player library's pool.
  Multiname blockName(uint32_t index) {
    Multiname name;
    core->playerPool()->parseMultiname(index, name);
    return name;
  }
  // The member of the block name called on the receiver.
  Atom callNamed(Atom receiver, uint32_t index, std::vector<Atom> args) {
    // The receiver must be a non-null object, because its vtable is read without a test. A class
    // object works too, which is how the static trimHeaderValue is reached.
    const Multiname name = blockName(index);
    VTable* vtable = static_cast<ScriptObject*>(atomPtr(receiver))->vtable;
    // Slot 0 carries the receiver and argc leaves it out: one argument makes two slots and an argc
    // of 1. The vector is taken by value, so the insertion stays local.
    args.insert(args.begin(), receiver);
    return top->callPropertyByBinding(receiver, &name, int32_t(args.size() - 1), args.data(), vtable,
                                      top->lookupBinding(vtable->traits, &name));
  }
  // A listener that keeps every event it gets in the Array.
  Atom recorderInto(ArrayObject* events) {
    // push is looked up by its AS3 name; reading it as a property yields a closure bound to this
    // Array, so the tests need no listener function of their own.
    const Multiname push = blockName(p::mn::as3Push);
    return top->getPropertyByBinding(events->asAtom(), &push, events->vtable);
  }
  ScriptObject* cloneOf(ScriptObject* event) {
    // Calls clone by name on the object, so the receiver's own class decides which clone runs, and
    // the cast expects an object back.
    return pin(static_cast<ScriptObject*>(atomPtr(top->callMethodWithSignature(event->asAtom(), "clone"))));
  }
  ArrayObject* newArray() { return pin(top->arrayClass()->newArray(0)); }
  ScriptObject* dispatcher() { return make(p::cls::EventDispatcher); }
  // Leaves the remaining parameters of addEventListener at their defaults.
  void listen(ScriptObject* d, const char* type, ArrayObject* into) {
    top->callMethodWithSignature(d->asAtom(), "addEventListener", str(type),
                                 AtomArgument{recorderInto(into)});
  }
  // The cast assumes an object element, so callers make sure of the Array's length first.
  ScriptObject* at(ArrayObject* list, uint32_t i) {
    return static_cast<ScriptObject*>(atomPtr(list->getUintProperty(i)));
  }
  // A class of the fixture block "eventoverrides", loaded in a child domain
  // of the player library's and its script run the first time.
  ClassClosure* overriding(const char* local) {
    // A set m_overrides means the block has already run in this test, so later calls reuse its
    // global and get the same classes.
    if (!m_overrides) {
      // The root must cover m_kept before the block runs, since m_kept is handed to that run and
      // the collector would otherwise not look there.
      m_keptRoot.emplace(gc, m_kept, sizeof m_kept);
      namespace x = abc::eventoverrides;
      m_overrides = test::runFixtureBlock(core, &x::kDescriptor, x::kMethodCount, x::kClassCount,
                                          x::kNativeClasses, x::kNativeMethods, domainEnv, top, m_kept);
    }
    // The classes live in a package, so the name needs the interned fx.eventoverrides namespace
    // and not the public one.
    const Multiname n(core->internNamespace(core->newNamespace(core->internLatin1("fx.eventoverrides"))),
                      core->internLatin1(local));
    // The script's global holds its classes as properties, so the lookup starts there.
    ScriptObject* global = m_overrides->global();
    return static_cast<ClassClosure*>(
        atomPtr(top->getPropertyByBinding(global->asAtom(), &n, global->vtable)));
  }
  void TearDown() override {
    // The root is released inside the core and ahead of the base TearDown. In a test that never
    // called overriding the optional is empty and the reset does nothing.
    inCore([&] { m_keptRoot.reset(); });
    test::EventTest::TearDown();
  }
  // A typed null: a bare nullptr would be deduced as std::nullptr_t and not as a string argument.
  String* null = nullptr;
  // Rooted by m_keptRoot as a block of three pointers, so its size and the root's size change
  // together through sizeof.
  void* m_kept[3] = {};
  std::optional<gc::GCRoot> m_keptRoot;
  // Null until overriding first runs, and so also the mark that the block is loaded.
  ScriptMethodEnv* m_overrides = nullptr;
  // The address of the fixture's movieWords[1], passed to RunningCode as the movie; the tests here
  // read nothing through it.
  player::ScriptPlayer* movie = reinterpret_cast<player::ScriptPlayer*>(&movieWords[1]);
};

// The rows fix the formatting rules: strings are quoted, inner quotes are not escaped, null is
// bare, and numbers, booleans and error objects are unquoted. An event that was never dispatched
// already shows eventPhase=2. UncaughtErrorEvent lists neither its error nor its text, and
// HTTPStatusEvent leaves out its headers.
TEST_F(EventBodiesTest, ToStringTextsOfEveryClass) {
  run([&] {
    String* none = nullptr;
    // The id 1009 is given to the Error alone. The AsyncErrorEvent row built with it expects
    // errorID=1009, and the row without an error expects 0, so the event takes its id from the
    // error.
    ScriptObject* error = pin(top->constructWithSignature(top->errorClass(), str("boom"), int32_t(1009)));
    const std::vector<std::pair<ScriptObject*, std::string>> cases = {
        {make(p::cls::Event, str("click")),
         "[Event type=\"click\" bubbles=false cancelable=false eventPhase=2]"},
        {make(p::cls::Event, str("click"), true),
         "[Event type=\"click\" bubbles=true cancelable=false eventPhase=2]"},
        {make(p::cls::TextEvent, str("link"), false, true, none),
         "[TextEvent type=\"link\" bubbles=false cancelable=true eventPhase=2 text=null]"},
        {make(p::cls::TextEvent, str("link"), false, false, str("")),
         "[TextEvent type=\"link\" bubbles=false cancelable=false eventPhase=2 text=\"\"]"},
        {make(p::cls::DataEvent, str("data")),
         "[DataEvent type=\"data\" bubbles=false cancelable=false eventPhase=2 data=\"\"]"},
        {make(p::cls::ErrorEvent, str("error"), false, false, str(""), int32_t(7)),
         "[ErrorEvent type=\"error\" bubbles=false cancelable=false eventPhase=2 text=\"\" errorID=7]"},
        {make(p::cls::IOErrorEvent, str("ioError"), true, false, str("say \"no\""), int32_t(2032)),
         "[IOErrorEvent type=\"ioError\" bubbles=true cancelable=false eventPhase=2 text=\"say \"no\"\" "
         "errorID=2032]"},
        {make(p::cls::SecurityErrorEvent, str("securityError"), false, false, str("x"), int32_t(-1)),
         "[SecurityErrorEvent type=\"securityError\" bubbles=false cancelable=false eventPhase=2 text=\"x\" "
         "errorID=-1]"},
        {make(p::cls::AsyncErrorEvent, str("asyncError")),
         "[AsyncErrorEvent type=\"asyncError\" bubbles=false cancelable=false eventPhase=2 text=\"\" "
         "error=null "
         "errorID=0]"},
        {make(p::cls::AsyncErrorEvent, str("asyncError"), false, false, str("t"), error),
         "[AsyncErrorEvent type=\"asyncError\" bubbles=false cancelable=false eventPhase=2 text=\"t\" "
         "error=Error: boom errorID=1009]"},
        {make(p::cls::UncaughtErrorEvent),
         "[UncaughtErrorEvent type=\"uncaughtError\" bubbles=true cancelable=true eventPhase=2]"},
        {make(p::cls::HTTPStatusEvent, str("httpStatus")),
         "[HTTPStatusEvent type=\"httpStatus\" bubbles=false cancelable=false eventPhase=2 status=0 "
         "responseURL=null]"},
    };
    // Compares whole strings, so the order of the properties and the spacing are checked as well.
    for (const auto& [event, expected] : cases) EXPECT_EQ(shown(event), expected);
  });
}

TEST_F(EventBodiesTest, FormatToStringAndItsFailures) {
  run([&] {
    ScriptObject* e = make(p::cls::Event, str("ping"));
    // With no property names the brackets hold just the class name, without a trailing space.
    EXPECT_EQ(textOf(top->callMethodWithSignature(e->asAtom(), "formatToString", str("Thing"))), "[Thing]");
    // A null class name is printed as the word null and does not raise an error.
    EXPECT_EQ(textOf(top->callMethodWithSignature(e->asAtom(), "formatToString", null, str("type"))),
              "[null type=\"ping\"]");
  });
  inCore([&] {
    ScriptObject* e = make(p::cls::Event, str("ping"));
    // A name the event lacks is an error and not printed as undefined; the missing name is part of
    // the message.
    EXPECT_EQ(
        error([&] { top->callMethodWithSignature(e->asAtom(), "formatToString", str("E"), str("nope")); }),
        "ReferenceError 1069: 1069:nope");
    // A null type is refused with the parameter's name in the message. The ErrorEvent case shows
    // that a subclass refuses it in the same way.
    EXPECT_EQ(error([&] { make(p::cls::Event, null); }), "TypeError 2007: 2007:type");
    EXPECT_EQ(error([&] { make(p::cls::ErrorEvent, null); }), "TypeError 2007: 2007:type");
  });
}

TEST_F(EventBodiesTest, ClonesCopyTheirFieldsAndShareObjects) {
  run([&] {
    ScriptObject* error = pin(top->constructWithSignature(top->errorClass(), str("boom"), int32_t(1009)));
    ScriptObject* async = make(p::cls::AsyncErrorEvent, str("asyncError"), true, false, str("t"), error);
    ScriptObject* asyncClone = cloneOf(async);
    // Atoms of objects are equal when they are the same object, so this proves that the Error is
    // shared and not copied.
    EXPECT_EQ(get(asyncClone, "error"), error->asAtom());
    // The id was not passed to the constructor; it came from the Error and has to survive the
    // clone.
    EXPECT_EQ(get(asyncClone, "errorID"), core->intToAtom(1009));
    EXPECT_EQ(get(asyncClone, "bubbles"), kTrueAtom);

    // The error value may be something other than an Error, here a string, so it is passed as a
    // raw atom.
    ScriptObject* uncaught = make(p::cls::UncaughtErrorEvent, str("uncaughtError"), true, true,
                                  AtomArgument{str("anything")->asAtom()});
    ScriptObject* uncaughtClone = cloneOf(uncaught);
    EXPECT_EQ(textOf(get(uncaughtClone, "error")), "anything");
    // The value stays in error and does not leak into the inherited text, which is an empty
    // string.
    EXPECT_EQ(textOf(get(uncaughtClone, "text")), "");

    ScriptObject* status = make(p::cls::HTTPStatusEvent, str("httpStatus"), false, false, int32_t(404));
    ScriptObject* other = make(p::cls::HTTPStatusEvent, str("httpStatus"));
    // If events shared one default Array, a header pushed for one response would show up in
    // another.
    EXPECT_NE(get(status, "responseHeaders"), get(other, "responseHeaders")) << "one Array per event";
    // Set after construction, so the clone has to read the current value and cannot rely on
    // constructor arguments alone.
    top->setPublicProperty(status->asAtom(), "responseURL", str("http://a/")->asAtom());
    ScriptObject* statusClone = cloneOf(status);
    // The clone shares the Array, so a header added through either event is visible in both.
    EXPECT_EQ(get(statusClone, "responseHeaders"), get(status, "responseHeaders"));
    EXPECT_EQ(textOf(get(statusClone, "responseURL")), "http://a/");
    EXPECT_EQ(get(statusClone, "status"), core->intToAtom(404));
    // An explicit null must carry over to the clone and not be replaced by a fresh empty Array.
    top->setPublicProperty(status->asAtom(), "responseHeaders", kNullObjectAtom);
    ScriptObject* nullHeaders = cloneOf(status);
    EXPECT_EQ(get(nullHeaders, "responseHeaders"), kNullObjectAtom);

    ScriptObject* data = make(p::cls::DataEvent, str("data"), false, false, str("d"));
    // data and text are two names for one value: writing text changes what data returns, and the
    // clone below is built from the changed value.
    top->setPublicProperty(data->asAtom(), "text", str("changed")->asAtom());
    EXPECT_EQ(textOf(get(data, "data")), "changed");
    ScriptObject* dataClone = cloneOf(data);
    EXPECT_EQ(shown(dataClone),
              "[DataEvent type=\"data\" bubbles=false cancelable=false eventPhase=2 data=\"changed\"]");

    // A text event's clone carries the native record's copy; the data and
    // error events' clones carry none.
    player::KeyEventRecord record;
    const uint8_t modifiers[player::KeyEventRecord::kModifierCount] = {};
    // The record's contents are not compared; the checks look at which record object each clone
    // carries.
    record.init(65, 1, modifiers, 0x41);
    auto* typed = static_cast<TextEventObject*>(make(p::cls::TextEvent, str("textInput")));
    typed->attachKeyRecord(record);
    auto* typedClone = static_cast<TextEventObject*>(cloneOf(typed));
    EXPECT_EQ(shown(typedClone), shown(typed));
    // ASSERT ends the lambda on null; otherwise the next check would pass with no record at all,
    // since null also differs from the original's pointer.
    ASSERT_NE(typedClone->keyRecord(), nullptr);
    // Different pointers mean each event has a record of its own, so neither depends on the
    // other's lifetime.
    EXPECT_NE(typedClone->keyRecord(), typed->keyRecord());
    for (uint32_t id : {p::cls::DataEvent, p::cls::ErrorEvent}) {
      auto* recorded = static_cast<TextEventObject*>(make(id, str("data")));
      recorded->attachKeyRecord(record);
      EXPECT_EQ(static_cast<TextEventObject*>(cloneOf(recorded))->keyRecord(), nullptr) << id;
    }
  });
}

// Each clone constructs the class its code names, from the values the
// receiver's getters give.
TEST_F(EventBodiesTest, ClonesOfScriptSubclassesAreOfTheNamedClass) {
  run([&] {
    // The script constructor is given just the type, so the true flags expected below come from
    // the subclass.
    ScriptObject* sub = pin(top->constructWithSignature(overriding("PlainSubEvent"), str("ping")));
    ScriptObject* plain = cloneOf(sub);
    // Equal traits mean exactly the class Event; an instance of the subclass would fail here.
    EXPECT_EQ(plain->traits(), top->getClassById(p::cls::Event)->instanceVTable()->traits);
    EXPECT_EQ(shown(plain), "[Event type=\"ping\" bubbles=true cancelable=true eventPhase=2]");
    // Nothing was dispatched, so the clone has no target.
    EXPECT_EQ(get(plain, "target"), kNullObjectAtom);

    ScriptObject* io = pin(top->constructWithSignature(overriding("OverridingIOErrorEvent"), str("ioError")));
    ScriptObject* ioClone = cloneOf(io);
    // The clone is a plain IOErrorEvent without the overriding getters, so the text and id shown
    // next must have been copied into it as values.
    EXPECT_EQ(ioClone->traits(), top->getClassById(p::cls::IOErrorEvent)->instanceVTable()->traits);
    EXPECT_EQ(shown(ioClone),
              "[IOErrorEvent type=\"ioError\" bubbles=true cancelable=true eventPhase=2 text=\"overridden\" "
              "errorID=77]");
  });
}

// Calling preventDefault on an event that is not cancelable is allowed and has no effect: the flag
// reads false for the first round and true for the second.
TEST_F(EventBodiesTest, PreventDefaultOnlyCancelsCancelableEvents) {
  run([&] {
    for (bool cancelable : {false, true}) {
      ScriptObject* e = make(p::cls::Event, str("ping"), false, cancelable);
      top->callMethodWithSignature(e->asAtom(), "preventDefault");
      EXPECT_EQ(top->callMethodWithSignature(e->asAtom(), "isDefaultPrevented"), booleanAtom(cancelable));
    }
    // The constant is read from the class object, not from an instance, and compared as text.
    EXPECT_EQ(
        textOf(top->getPublicProperty(top->getClassById(p::cls::EventPhase)->asAtom(), "BUBBLING_PHASE")),
        "3");
  });
}

// A second dispatch sends a clone with the new target; the first object
// keeps its own.
TEST_F(EventBodiesTest, DispatchingTwiceSendsAClone) {
  run([&] {
    // Lives until the lambda ends, so both dispatches and all the reads after them run while it is
    // in place.
    test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
    ScriptObject* first = dispatcher();
    ScriptObject* second = dispatcher();
    ArrayObject* heardFirst = newArray();
    ArrayObject* heardSecond = newArray();
    listen(first, "ping", heardFirst);
    listen(second, "ping", heardSecond);
    ScriptObject* e = make(p::cls::Event, str("ping"), true);
    // The first dispatch finds no target on the event and can send the object itself; the second
    // finds one, which is what forces the clone.
    EXPECT_EQ(top->callMethodWithSignature(first->asAtom(), "dispatchEvent", e), kTrueAtom);
    EXPECT_EQ(top->callMethodWithSignature(second->asAtom(), "dispatchEvent", e), kTrueAtom);
    // Both lengths are asserted first, because reading element 0 of an empty Array would give no
    // object.
    ASSERT_EQ(heardFirst->getLength(), 1u);
    ASSERT_EQ(heardSecond->getLength(), 1u);
    // The first listener received the original object and not a copy.
    EXPECT_EQ(at(heardFirst, 0), e);
    ScriptObject* copy = at(heardSecond, 0);
    EXPECT_NE(copy, e);
    EXPECT_EQ(get(copy, "target"), second->asAtom());
    // Read after the second dispatch, so it shows that the dispatch did not overwrite the
    // original's target.
    EXPECT_EQ(get(e, "target"), first->asAtom());
    // The type and the bubbles flag carry over to the copy.
    EXPECT_EQ(shown(copy), "[Event type=\"ping\" bubbles=true cancelable=false eventPhase=2]");
    EXPECT_EQ(textOf(top->callMethodWithSignature(first->asAtom(), "toString")), "[object EventDispatcher]");
  });
  inCore([&] {
    ScriptObject* d = dispatcher();
    // A typed null again, so that the call is made with an object argument and fails inside
    // dispatchEvent with error 1009.
    ScriptObject* none = nullptr;
    EXPECT_EQ(error([&] { top->callMethodWithSignature(d->asAtom(), "dispatchEvent", none); }),
              "TypeError 1009: 1009:");
  });
}

// The native URL code's call: the status, the URL and the header text.
TEST_F(EventBodiesTest, HttpStatusHeadersAreParsedFromTheResponseText) {
  // The expected headers are an ordered list of name and value pairs, so a change in their order
  // also fails.
  struct Case {
    const char* text;  // null for a null header text
    std::vector<std::pair<std::string, std::string>> headers;
  };
  // Lines end at CR LF only, so a bare line feed stays inside the value. The first colon splits
  // name from value, which keeps 10:20:30 whole. A line without a colon, such as the status line,
  // is skipped. Values lose spaces and tabs at both ends, but names keep theirs ("A "), and a
  // no-break space is kept. A null or empty text gives an empty list.
  const Case cases[] = {
      {"Content-Type: text/html\r\nX-A:  b \t\r\n", {{"Content-Type", "text/html"}, {"X-A", "b"}}},
      {"A : b", {{"A ", "b"}}},
      {"Date: 10:20:30", {{"Date", "10:20:30"}}},
      {"HTTP/1.1 200 OK\r\nA: 1\nB: 2", {{"A", "1\nB: 2"}}},
      {nullptr, {}},
      {"N:\xC2\xA0v ", {{"N", "\xC2\xA0v"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // A null pointer cannot be streamed as text, so the null case gets a label.
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // Each case has its own dispatcher and Array, so one case's event cannot count for the next.
    run([&] {
      test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
      ScriptObject* d = dispatcher();
      ArrayObject* heard = newArray();
      listen(d, "httpResponseStatus", heard);
      String* text = c.text ? core->newStringFromUtf8Z(c.text) : nullptr;
      // A null text travels as the null string atom, not as an empty string, so both inputs are
      // covered separately.
      callNamed(
          d->asAtom(), p::mn::EventDispatcher_dispatchHttpStatusEvent,
          {core->uintToAtom(200), str("http://h/p")->asAtom(), text ? text->asAtom() : kNullStringAtom});
      // The event goes out even when no header was found. ASSERT leaves just the lambda, so the
      // remaining cases still run.
      ASSERT_EQ(heard->getLength(), 1u) << "dispatched once";
      ScriptObject* e = at(heard, 0);
      // Sent as a uint and read back as an int atom of the same value.
      EXPECT_EQ(get(e, "status"), core->intToAtom(200));
      EXPECT_EQ(textOf(get(e, "responseURL")), "http://h/p");
      auto* list = static_cast<ArrayObject*>(atomPtr(get(e, "responseHeaders")));
      std::vector<std::pair<std::string, std::string>> got;
      for (uint32_t i = 0; i < list->getLength(); ++i)
        got.emplace_back(textOf(get(at(list, i), "name")), textOf(get(at(list, i), "value")));
      // The vectors are compared as a whole, so a missing, extra or reordered header fails.
      EXPECT_EQ(got, c.headers);
    });
  }
}

// Errors of the protected region are dropped: dispatchHttpStatusEvent
// returns as if the event went out.
TEST_F(EventBodiesTest, HttpStatusDispatchErrorsAreDropped) {
  run([&] {
    ScriptObject* d = pin(top->constructWithSignature(overriding("ThrowingDispatcher")));
    ScriptObject* e = make(p::cls::Event, str("ping"));
    // Shows first that this dispatcher's dispatchEvent really throws; otherwise the quiet call
    // below would prove nothing.
    EXPECT_EQ(error([&] { top->callMethodWithSignature(d->asAtom(), "dispatchEvent", e); }),
              "thrown refused");
    // There is no expectation on the result: the test passes when no error leaves this call. The
    // URL is null here, while the text holds one valid header.
    callNamed(d->asAtom(), p::mn::EventDispatcher_dispatchHttpStatusEvent,
              {core->uintToAtom(500), kNullStringAtom, str("A: b")->asAtom()});
  });
}

// dispatchEvent answers false only when a listener prevented the default
// of a cancelable event.
TEST_F(EventBodiesTest, DispatchEventAnswersWhetherTheDefaultStands) {
  run([&] {
    test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
    ScriptObject* canceller = pin(top->constructWithSignature(overriding("Canceller")));
    ScriptObject* d = dispatcher();
    // Reading the cancel property gives a listener bound to the canceller, which is passed as an
    // atom.
    top->callMethodWithSignature(d->asAtom(), "addEventListener", str("ping"),
                                 AtomArgument{get(canceller, "cancel")});
    for (bool cancelable : {false, true}) {
      ScriptObject* e = make(p::cls::Event, str("ping"), false, cancelable);
      // The same listener runs in both rounds. With cancelable false its preventDefault has no
      // effect and the answer is true; with cancelable true the answer is false.
      EXPECT_EQ(top->callMethodWithSignature(d->asAtom(), "dispatchEvent", e), booleanAtom(!cancelable));
    }
    // Nobody listens for "pong", and the answer is still true, so true does not mean that the
    // event was heard.
    EXPECT_EQ(top->callMethodWithSignature(d->asAtom(), "dispatchEvent", make(p::cls::Event, str("pong"))),
              kTrueAtom)
        << "nobody listens";
  });
}

TEST_F(EventBodiesTest, TrimHeaderValueDropsOnlySpacesAndTabs) {
  run([&] {
    // The method is static, so the class object is the receiver whose vtable callNamed searches.
    const Atom dispatcherClass = top->getClassById(p::cls::EventDispatcher)->asAtom();
    // A value of blanks alone becomes empty and inner spaces stay. CR, LF and the no-break space
    // are kept at the ends, so a general whitespace trim would fail these rows.
    const std::pair<const char*, const char*> cases[] = {{" \t \t", ""},
                                                         {"\t a b \t", "a b"},
                                                         {"\xC2\xA0x", "\xC2\xA0x"},
                                                         {"\r\nx\r\n", "\r\nx\r\n"},
                                                         {"", ""}};
    for (const auto& [in, out] : cases)
      EXPECT_EQ(textOf(callNamed(dispatcherClass, p::mn::EventDispatcher_static_trimHeaderValue,
                                 {core->newStringFromUtf8Z(in)->asAtom()})),
                out)
          << in;
  });
}

TEST_F(EventBodiesTest, UrlRequestHeaderStoresItsArguments) {
  run([&] {
    ScriptObject* empty = make(p::cls::URLRequestHeader);
    // Omitted arguments become empty strings.
    EXPECT_EQ(textOf(get(empty, "name")), "");
    EXPECT_EQ(textOf(get(empty, "value")), "");
    // The name keeps its outer spaces, since trimming belongs to the header parsing and not to
    // this class. An explicit null stays null and is not turned into the default.
    ScriptObject* header = make(p::cls::URLRequestHeader, str(" A "), null);
    EXPECT_EQ(textOf(get(header, "name")), " A ");
    EXPECT_EQ(get(header, "value"), kNullStringAtom);
  });
}

}  // namespace
}  // namespace velmora
