// The bridge objects' calls between the two script layers, over the
// classic layer's own calls with a recording classic side: a peer made on
// the global object or its package, peer natives called by method index
// through the classic value stack (no peer: nothing called), script
// methods called by the core (missing, not a function, throwing, large
// argument lists) and status events (texts, an info object, unheard); the
// script NetGroup's natives through its peer and its native group.
#include "binding/net/tests/BridgeRecordingFixture.h"

namespace velmora::test {
namespace {

// The recording classic side logs the function, receiver and arguments of a call and answers 7 by
// default, so the test compares that log with the values handed back to script.
TEST_F(AvmBridgeObjectTest, PeerMadeOnTheGlobalOrItsPackageAndItsNativesCalledByIndex) {
  run([&] {
    auto code = runAs(ownContext);
    AvmBridgeObject* b = bridge();
    EXPECT_EQ(b->invoke(1, nullptr, 0), kUndefinedAtom) << "no peer yet";
    Atom args[] = {number(1), string("a")};
    // The number is the class id under which the peer's natives are looked up. Method 3 of this
    // peer is therefore logged as "2100/3" further down.
    b->constructPeer("Peer", 2100, args, 2);
    ASSERT_NE(b->bridgedObject(), nullptr);
    EXPECT_EQ(b->classicNativeClassId(), 2100);
    ASSERT_EQ(side->calls.size(), 1u);
    EXPECT_EQ(side->calls[0].function, "Peer");
    EXPECT_TRUE(side->calls[0].construct);
    EXPECT_EQ(side->calls[0].self, b->bridgedObject());
    EXPECT_EQ(joined(side->calls[0].args), "1,a") << "first argument first";

    AvmBridgeObject* packaged = bridge();
    // A package name is put in front of the class name, giving "pkg.Peer". An empty argument list
    // may be a null pointer with a count of 0.
    packaged->constructPeer("Peer", 2200, nullptr, 0, "pkg");
    EXPECT_EQ(side->calls.back().function, "pkg.Peer");
    EXPECT_NE(packaged->bridgedObject(), nullptr);

    // Emptied so that entry i of the log belongs to row i of the table below.
    side->calls.clear();
    // This value takes the place of the final argument and is not appended: the list 1, "a" with
    // "c" as the classic last goes out as "1,c". An undefined last leaves the list as "1,a".
    classic::ScriptAtom last;
    ScriptAtom::initStringFromText(last, *names, "c", 10);
    // The calls run while the table is being initialized. A braced list is evaluated from left to
    // right, so the log has the order of the rows. Rows must not be moved into separate
    // expressions without keeping that order.
    struct Case {
      const char* what;
      Atom result;
      const char* function;
      const char* args;
    } cases[] = {
        {"invoke", b->invoke(3, args, 2), "2100/3", "1,a"},
        {"empty Array", b->invokeWithArgsArray(4, array(0)), "2100/4", ""},
        {"Array", b->invokeWithArgsArray(4, array(3)), "2100/4", "0,1,2"},
        {"null Array", b->invokeWithArgsArray(4, nullptr), "2100/4", ""},
        {"classic last", b->invokeWithClassicLast(5, args, 2, last), "2100/5", "1,c"},
        {"undefined last", b->invokeWithClassicLast(5, args, 2, ScriptAtom{}), "2100/5", "1,a"},
    };
    // A fatal check, because the loop below indexes the log by row and would read past its end if
    // a call had gone missing.
    ASSERT_EQ(side->calls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(show(cases[i].result), "7") << cases[i].what;
      EXPECT_EQ(side->calls[i].function, cases[i].function) << cases[i].what;
      EXPECT_FALSE(side->calls[i].construct) << cases[i].what;
      EXPECT_EQ(side->calls[i].self, b->bridgedObject()) << cases[i].what;
      EXPECT_EQ(joined(side->calls[i].args), cases[i].args) << cases[i].what;
    }
    ScriptAtom::setUndefined(last);
    EXPECT_EQ(stackSize(), 0) << "every call leaves the stack as it found it";

    // The value is converted on its way to the peer: a script number 9 is found there as a classic
    // variable that shows as "9".
    b->setPeerVariable("v", number(9));
    classic::ScriptProperty* v = b->bridgedObject()->findVariableNamed("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(side->show(v->valueAtom()), "9");
    ScriptAtom function;
    // Here the native is fetched as a function object and not called. Its recorded target carries
    // the name a call would have logged.
    b->classicNativeFunction(6, function);
    ASSERT_NE(classic::objectOfAtom(function), nullptr);
    EXPECT_EQ(static_cast<RecordingSide::Target*>(classic::objectOfAtom(function)->nativeData())->name,
              "2100/6");
    ScriptAtom::setUndefined(function);
  });
}

// Neither name can be made on the classic side. The bridge object then stays usable but has no
// peer: calls answer undefined and a variable write goes nowhere, with no exception raised.
TEST_F(AvmBridgeObjectTest, AFailedPeerCallsNothing) {
  run([&] {
    auto code = runAs(ownContext);
    for (const char* name : {"Broken", "Missing"}) {
      AvmBridgeObject* b = bridge();
      b->constructPeer(name, 2100, nullptr, 0);
      EXPECT_EQ(b->bridgedObject(), nullptr) << name;
      // Cleared after constructPeer, so that a logged attempt at construction does not count
      // against the later check for silence.
      side->calls.clear();
      Atom one[] = {number(1)};
      EXPECT_EQ(b->invoke(1, one, 1), kUndefinedAtom) << name;
      EXPECT_EQ(b->invokeWithArgsArray(1, array(2)), kUndefinedAtom) << name;
      b->setPeerVariable("v", number(1));
      EXPECT_TRUE(side->calls.empty()) << name;
    }
    // A peer, but no native for the method index.
    AvmBridgeObject* b = bridge();
    b->constructPeer("Peer", 2100, nullptr, 0);
    side->calls.clear();
    Atom one[] = {number(1)};
    // A missing native has the same outcome as a missing peer, but it is found out with a peer in
    // place. The empty stack checked below shows that the argument is not left behind.
    EXPECT_EQ(b->invoke(99, one, 1), kUndefinedAtom);
    EXPECT_TRUE(side->calls.empty());
    EXPECT_EQ(stackSize(), 0);
  });
  // Without code running there is no security context to make it in.
  inCore([&] { EXPECT_EQ(error([&] { bridge(); }).find("SecurityError 2000"), 0u); });
}

// callScriptMethod returns whether the method ran to its end. Failures inside script do not reach
// the native caller as exceptions; the bridge object reports them as "asyncError" events, which
// the first listener collects by errorID.
TEST_F(AvmBridgeObjectTest, ScriptMethodsCalledByTheCore) {
  run([&] {
    auto code = runAs(ownContext);
    AvmBridgeObject* b = bridge();
    std::vector<std::string> heard;
    top->callMethodWithSignature(b->asAtom(), "addEventListener", str("asyncError"),
                                 listener([&](EventObject* e) {
                                   const Atom error = top->getPublicProperty(e->asAtom(), "error");
                                   heard.push_back(show(top->getPublicProperty(error, "errorID")));
                                 }));
    ScriptObject* receiver = pin(top->constructWithSignature(top->objectClass()));
    std::vector<std::string> received;
    // The loop runs up to and including argc because argv[0] is the receiver and is not counted:
    // two arguments give three recorded entries.
    top->setPublicProperty(receiver->asAtom(), "echo", function([&](int32_t argc, Atom* argv) {
                                                         received.clear();
                                                         for (int32_t i = 0; i <= argc; ++i)
                                                           received.push_back(show(argv[i]));
                                                         return argc > 0 ? argv[1] : kUndefinedAtom;
                                                       })->asAtom());
    top->setPublicProperty(receiver->asAtom(), "plain", number(3));
    // This function throws the same error number that calling a non-function produces, so the rows
    // "plain" and "fails" both expect 1006, one for the lookup and one for the exception from
    // within.
    top->setPublicProperty(receiver->asAtom(), "fails", function([&](int32_t, Atom*) -> Atom {
                                                          top->throwTypeErrorForName(kNotAFunction, "inner");
                                                        })->asAtom());
    ScriptAtom args[2];
    ScriptAtom::initInt(args[0], 4, *names);
    ScriptAtom::initStringFromText(args[1], *names, "x", 10);
    // A method that does not exist is a quiet miss without an event, whereas a property that
    // exists and is not callable is reported. "echo" gives back its first argument, 4.
    struct Case {
      const char* method;
      bool called;
      const char* result;
      const char* event;  // the asyncError's errorID, "" for none
    } cases[] = {
        {"missing", false, "undefined", ""},
        {"plain", false, "undefined", "1006"},
        {"fails", false, "undefined", "1006"},
        {"echo", true, "4", ""},
    };
    for (const Case& k : cases) {
      // Emptied for each row, so that an event from one method cannot satisfy the expectation of
      // the next.
      heard.clear();
      ScriptAtom result;
      // Seeded with 1, so the rows that expect "undefined" prove that a failed call overwrites the
      // result and does not leave the caller's old value standing.
      ScriptAtom::initInt(result, 1, *names);
      EXPECT_EQ(b->callScriptMethod(k.method, args, 2, receiver, &result), k.called) << k.method;
      EXPECT_EQ(side->show(result), k.result) << k.method;
      EXPECT_EQ(joined(heard), k.event) << k.method;
      ScriptAtom::setUndefined(result);
    }
    EXPECT_EQ(joined(received), "[object Object],4,x") << "the receiver first";
    // The receiver defaults to the bridge object itself.
    top->setPublicProperty(b->asAtom(), "onSelf", function([&](int32_t, Atom* argv) {
                                                    return argv[0] == b->asAtom() ? kTrueAtom : kFalseAtom;
                                                  })->asAtom());
    ScriptAtom result;
    EXPECT_TRUE(b->callScriptMethod("onSelf", nullptr, 0, nullptr, &result));
    // The function compares its receiver with the bridge object, so "true" means that the null
    // receiver was replaced by the bridge object itself.
    EXPECT_EQ(side->show(result), "true");
    // The result pointer may be null when the caller has no use for the answer.
    EXPECT_TRUE(b->callScriptMethod("onSelf", nullptr, 0, nullptr, nullptr));
  });
}

// More arguments than the native stack holds go through the collector's
// stack memory, which a throwing callback leaves as it found it.
TEST_F(AvmBridgeObjectTest, LargeArgumentListsBothWays) {
  // The first half sends 5000 script values to the classic side, the second 1500 classic values to
  // script. Both check the end of the list as well as its length, so a list that was cut or
  // shifted would show.
  run([&] {
    auto code = runAs(ownContext);
    AvmBridgeObject* b = bridge();
    b->constructPeer("Peer", 2100, nullptr, 0);
    side->calls.clear();
    // The helper array(n) holds the numbers 0 to n - 1, which is why entry 4999 of the log has to
    // read "4999".
    EXPECT_EQ(show(b->invokeWithArgsArray(2, array(5000))), "7");
    ASSERT_EQ(side->calls.size(), 1u);
    ASSERT_EQ(side->calls[0].args.size(), 5000u);
    EXPECT_EQ(side->calls[0].args[0], "0");
    EXPECT_EQ(side->calls[0].args[4999], "4999");
    EXPECT_EQ(stackSize(), 0);

    std::vector<ScriptAtom> many(1500);
    for (size_t i = 0; i < many.size(); ++i) ScriptAtom::initInt(many[i], int32_t(i), *names);
    int32_t seen = 0;
    top->setPublicProperty(b->asAtom(), "onMany", function([&](int32_t argc, Atom* argv) -> Atom {
                                                    seen = argc;
                                                    // With the receiver at argv[0], the last of 1500
                                                    // arguments sits at argv[1500] and has the value
                                                    // 1499.
                                                    EXPECT_EQ(show(argv[argc]), "1499");
                                                    // Thrown after the arguments were checked, so that
                                                    // the call is left by the exception path, where the
                                                    // memory for the argument list has to be given back
                                                    // as well.
                                                    top->throwTypeErrorForName(kNotAFunction, "many");
                                                  })->asAtom());
    // Noted before the call and compared after it: equal tops mean that the throwing callback left
    // none of the collector's stack memory taken.
    void* top0 = gc->stackMemoryTop();
    EXPECT_FALSE(b->callScriptMethod("onMany", many.data(), int32_t(many.size()), nullptr, nullptr));
    EXPECT_EQ(seen, 1500);
    EXPECT_EQ(gc->stackMemoryTop(), top0);
  });
}

TEST_F(AvmBridgeObjectTest, NetStatusFromTextsOrAnInfoObject) {
  // The trace may already hold text from before this test. Its length is used at the end to cut
  // that part off, so the searches look at what this run printed.
  const std::string before = traced();
  run([&] {
    auto code = runAs(ownContext);
    AvmBridgeObject* b = bridge();
    std::vector<std::string> heard;
    top->callMethodWithSignature(
        b->asAtom(), "addEventListener", str("netStatus"), listener([&](EventObject* e) {
          const Atom info = top->getPublicProperty(e->asAtom(), "info");
          std::string line;
          // Fields are read whether or not they were set. An "undefined" in the line therefore
          // shows that the status did not carry that field.
          for (const char* name : {"code", "level", "extra", "description", "details"})
            line += std::string(name) + "=" + show(top->getPublicProperty(info, name)) + " ";
          line += "bubbles=" + show(top->getPublicProperty(e->asAtom(), "bubbles"));
          line += " cancelable=" + show(top->getPublicProperty(e->asAtom(), "cancelable"));
          heard.push_back(line);
          // Called on both events, though it takes effect just on the cancelable one. That is why
          // the first dispatch returns true and the second false.
          top->callMethodWithSignature(e->asAtom(), "preventDefault");
        }));
    // The list of extra names ends with a null pointer. The values run parallel to it and need no
    // end mark of their own.
    const char* extraNames[] = {"extra", nullptr};
    const Atom extraValues[] = {number(5)};
    // The result: whether a listener prevented the default (cancelable only).
    EXPECT_TRUE(
        b->dispatchNetStatus("A.B", "status", "said", nullptr, extraNames, extraValues, true, nullptr));
    // The information object carries a code and nothing else, while the call also passes a code,
    // level, description and details as texts. Those must not fill its gaps: the level comes out
    // undefined and not "error".
    classic::ScriptObject* given = side->object();
    ScriptAtom givenCode;
    ScriptAtom::initStringFromText(givenCode, *names, "C.Given", 10);
    given->setVariableNamed("code", givenCode, 0);
    ScriptAtom infoAtom;
    ScriptAtom::setObject(infoAtom, given, *names);
    EXPECT_FALSE(
        b->dispatchNetStatus("Ignored", "error", "ignored", "ignored", nullptr, nullptr, false, &infoAtom));
    ScriptAtom::setUndefined(infoAtom);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(
        heard[0],
        "code=A.B level=status extra=5 description=said details=undefined bubbles=false cancelable=true");
    EXPECT_EQ(heard[1],
              "code=C.Given level=undefined extra=undefined description=undefined details=undefined "
              "bubbles=false cancelable=false")
        << "the info object wins over the texts";

    // Nobody listens: an error-level status goes to the console.
    AvmBridgeObject* unheard = bridge();
    // Two unheard statuses that differ in level: the one at error level must be printed with error
    // 2044 and its code, the one at status level must leave no trace.
    unheard->dispatchNetStatus("X.Y.Failed", "error", nullptr, nullptr, nullptr, nullptr, false, nullptr);
    unheard->dispatchNetStatus("X.Y.Fine", "status", nullptr, nullptr, nullptr, nullptr, false, nullptr);
  });
  // Read after the run has ended, with the text from before the test cut away.
  const std::string printed = traced().substr(before.size());
  EXPECT_NE(printed.find("2044"), std::string::npos) << printed;
  EXPECT_NE(printed.find("NetStatusEvent"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" level=error, code=X.Y.Failed"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("X.Y.Fine"), std::string::npos) << printed;
}

TEST_F(AvmBridgeObjectTest, TheNetGroupsNativesGoThroughItsPeerAndItsGroup) {
  // The class is bound in the player's class table and its natives are
  // bound, not the no-body stub.
  EXPECT_EQ(std::count(p::kPendingNativeClasses.begin(), p::kPendingNativeClasses.end(),
                       uint32_t(p::cls::NetGroup)),
            0);
  const std::vector<uint32_t> stubs = aotMethodsWithoutBody(p::kDescriptor, p::kNativeMethods);
  // These natives are looked for in the list of methods that have no body; a count of 0 means that
  // the method has one of its own.
  for (uint32_t method :
       {p::method::NetGroup_invoke, p::method::NetGroup_ctor, p::method::NetGroup_ctorNative,
        p::method::NetGroup_get_info, p::method::NetGroup_get_localCoverageFrom})
    EXPECT_EQ(std::count(stubs.begin(), stubs.end(), method), 0) << method;
  run([&] {
    auto code = runAs(ownContext);
    ClassClosure* cls = top->getClassById(p::cls::NetGroup);
    // Three slots for two arguments: the first is the receiver, which the argument count of 2
    // leaves out. The null that raises 2007 is the connection in the second slot.
    Atom nullConnection[3] = {kNullObjectAtom, kNullObjectAtom, kNullStringAtom};
    EXPECT_EQ(error([&] { cls->construct(2, nullConnection); }).find("TypeError 2007: 2007:connection"), 0u);

    // createInstance makes the object without running its constructor. That is how the test gets a
    // group that has no peer, and how it can call the native constructor by itself.
    auto* group =
        static_cast<NetGroupObject*>(pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    ScriptObject* someConnection = pin(top->constructWithSignature(top->objectClass()));
    // An ordinary Object passes the null check but is no usable connection, so the error is 2126
    // and not 2007.
    EXPECT_EQ(error([&] { group->ctor(someConnection, nullptr); }).find("ArgumentError 2126"), 0u);
    // Without a peer every native is refused.
    EXPECT_EQ(error([&] { group->invoke(0, nullptr, 0); }).find("Error 2154"), 0u);
    EXPECT_EQ(error([&] { group->info(); }).find("Error 2154"), 0u);
    EXPECT_EQ(error([&] { group->localCoverageTo(); }).find("Error 2154"), 0u);

    // The peer: invoke reaches ASnative(2108, operation) on it.
    classic::ScriptObject* peer = side->object();
    // The peer is attached by hand, with the class id that appears in the log as "2108".
    group->attachPeer(peer, NetGroupObject::kClassicNativeId);
    side->calls.clear();
    Atom message[] = {str("hello")->asAtom()};
    group->invoke(344, message, 1);
    ASSERT_EQ(side->calls.size(), 1u);
    EXPECT_EQ(side->calls[0].function, "2108/344");
    EXPECT_EQ(side->calls[0].self, peer);
    EXPECT_EQ(joined(side->calls[0].args), "hello");
    // A peer without a native group answers null, in contrast to the exception 2154 raised above
    // when the peer itself was missing.
    EXPECT_EQ(group->info(), nullptr) << "no native group yet";

    // The native group on a connection without a peer-to-peer interface.
    net::ClosingTransportList closing;
    net::connectiontest::ScriptObject connectionObject;
    net::NetConnection connection(closing);
    connection.bindScriptObject(&connectionObject);
    NetGroupPlus* native = NetGroupPlus::create(nullptr, &connection, group);
    // The native group is tied in twice: to the connection, which later reports its closing, and
    // through the peer's native data, which is the way nativeGroup() finds it. The end of the test
    // undoes the two ties separately.
    connection.attachGroup(native);
    peer->replaceNativeData(classic::kNetGroupObjectKind, native, nullptr);
    EXPECT_EQ(group->nativeGroup(), native);
    ScriptObject* info = group->info();
    ASSERT_NE(info, nullptr);
    // Comparing the vtable shows that script gets a real NetGroupInfo instance and not a plain
    // object with similar fields.
    EXPECT_EQ(info->vtable, top->getClassById(p::cls::NetGroupInfo)->instanceVTable());
    EXPECT_EQ(error([&] { group->localCoverageFrom(); }).find("ArgumentError 2126"), 0u) << "not connected";
    // The same native raised 2126 just before, so this flag is what turns the refusal into an
    // answer. The texts are empty because the connection has no peer-to-peer interface.
    connectionObject.connected = true;
    EXPECT_EQ(toUtf8String(group->localCoverageFrom()), "");
    EXPECT_EQ(toUtf8String(group->convertPeerIDToGroupAddress(top->core()->newStringFromUtf8Z("peer"))), "");

    // The group's statuses are the script object's "netStatus" events.
    std::vector<std::string> heard;
    top->callMethodWithSignature(group->asAtom(), "addEventListener", str("netStatus"),
                                 listener([&](EventObject* e) {
                                   const Atom event = top->getPublicProperty(e->asAtom(), "info");
                                   heard.push_back(show(top->getPublicProperty(event, "code")) + " " +
                                                   show(top->getPublicProperty(event, "level")));
                                 }));
    // The status is delivered to the native group but heard on the script object, which was handed
    // to the group when it was created.
    native->deliverStatus({"NetGroup.Neighbor.Connect", "status"});
    EXPECT_EQ(heard, std::vector<std::string>{"NetGroup.Neighbor.Connect status"});
    // A peer's message (AMF0 {a: 1}, and "hi" behind the AMF3 switch) and
    // the other values become the information object's fields; a message
    // cut short drops the event.
    std::vector<std::string> fields;
    top->callMethodWithSignature(group->asAtom(), "addEventListener", str("netStatus"),
                                 listener([&](EventObject* e) {
                                   // Registered beside the first listener and not in its place, so
                                   // the deliveries below are recorded in `heard` as well as in
                                   // `fields`.
                                   const Atom event = top->getPublicProperty(e->asAtom(), "info");
                                   const Atom message = top->getPublicProperty(event, "message");
                                   fields.push_back(show(top->getPublicProperty(message, "a")) + " " +
                                                    show(top->getPublicProperty(event, "from")) + " " +
                                                    show(top->getPublicProperty(event, "fromLocal")) + " " +
                                                    show(top->getPublicProperty(event, "index")));
                                 }));
    const uint8_t object[] = {0x03, 0x00, 0x01, 'a', 0x00, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09};
    // One value of each kind: a message to decode, a text, a boolean and a number. They come back
    // as fields of the information object under the names given here.
    const net::StatusValue values[] = {{"message", net::StatusValue::kMessage, 0, {}, false, object},
                                       {"from", net::StatusValue::kText, 0, "sender"},
                                       {"fromLocal", net::StatusValue::kBoolean, 0, {}, true},
                                       {"index", net::StatusValue::kNumber, 9007199254740992.0}};
    net::StatusEvent routed{"NetGroup.SendTo.Notify", "status"};
    routed.values = values;
    native->deliverStatus(routed);
    // The number is 2 to the 53rd power, which a double holds exactly, so the text must show the
    // full digits without rounding or an exponent.
    EXPECT_EQ(fields, std::vector<std::string>{"1 sender true 9007199254740992"});
    const uint8_t amf3Text[] = {0x11, 0x06, 0x05, 'h', 'i'};
    const net::StatusValue switched[] = {{"message", net::StatusValue::kMessage, 0, {}, false, amf3Text}};
    routed.values = switched;
    // Cleared so that the next check sees this one delivery. It shows that the event was sent; the
    // decoded text itself is not compared.
    heard.clear();
    native->deliverStatus(routed);
    EXPECT_EQ(heard, std::vector<std::string>{"NetGroup.SendTo.Notify status"});
    // The span stops 4 bytes early and passes 12 of the 16 bytes of the object above. The decoder
    // then runs out of input, and the whole event is dropped, not sent with the field missing.
    const net::StatusValue cut[] = {{"message",
                                     net::StatusValue::kMessage,
                                     0,
                                     {},
                                     false,
                                     std::span<const uint8_t>(object, sizeof object - 4)}};
    routed.values = cut;
    heard.clear();
    native->deliverStatus(routed);
    EXPECT_TRUE(heard.empty()) << "a message that does not decode drops the event";
    // The group goes: the script object no longer reaches it.
    peer->replaceNativeData(classic::kNetGroupObjectKind, nullptr, nullptr);
    // The peer's pointer to the group was cleared on the line above, before the group is removed,
    // so script cannot reach it through the peer while it goes.
    net::NetGroup::removeFromConnection(native);
    // Taking the group off reports its closing to the connection's script object, and this is the
    // single event recorded there during the whole test.
    EXPECT_EQ(connectionObject.events,
              std::vector<std::string>{"onStatus NetGroup.Connect.Closed status +group"});
    peer->replaceNativeData(classic::kNetGroupObjectKind, native, nullptr);  // a stale pointer is not read
    // The peer again carries the removed group's address, yet the answer is null: the pointer in
    // the native data is not enough by itself for a group to be found.
    EXPECT_EQ(group->nativeGroup(), nullptr);
    // The stale address is taken off the peer again before the run ends.
    peer->replaceNativeData(0, nullptr, nullptr);
  });
}

// The group's callback into script: the script function a classic
// wrapper stands for gets the classic value converted; anything else is
// not called, and a function's exception goes no further.
TEST_F(AvmBridgeObjectTest, AGroupCallsTheScriptFunctionItsClassicObjectStandsFor) {
  // callScriptFunction returns whether a script function ran without throwing. Its return value
  // plays no part: the function here answers undefined, and the first call still counts as true.
  run([&] {
    auto code = runAs(ownContext);
    ClassClosure* cls = top->getClassById(p::cls::NetGroup);
    auto* group =
        static_cast<NetGroupObject*>(pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    std::vector<std::string> heard;
    // The same function serves both outcomes: it records its argument, then throws on the second
    // call. The record is made first, so the failing call is visible in `heard` too.
    ScriptObject* function = pin(makeNativeFunction(top, [&](int32_t argc, Atom* argv) {
      heard.push_back(argc == 1 ? show(argv[1]) : "arguments " + std::to_string(argc));
      if (heard.size() == 2) top->throwArgumentError(2004);
      return kUndefinedAtom;
    }));
    classic::HeldAtom wrapped, value;
    // Converting a script function to a classic value yields a classic object that stands for it.
    // That object is what the native group would hold as its callback.
    convertAtomToScriptAtom(wrapped.atom, top, function->asAtom(), nullptr);
    classic::ScriptObject* classicFunction = classic::objectOfAtom(wrapped.atom);
    ASSERT_NE(classicFunction, nullptr);
    classic::ScriptAtom::setNumber(value.atom, 5, side->services());
    EXPECT_TRUE(group->callScriptFunction(classicFunction, value.atom));
    EXPECT_FALSE(group->callScriptFunction(classicFunction, value.atom))
        << "it threw: reported, not passed on";
    EXPECT_EQ(heard, (std::vector<std::string>{"5", "5"}));
    EXPECT_FALSE(group->callScriptFunction(side->object(), value.atom)) << "a plain classic object";
    EXPECT_FALSE(group->callScriptFunction(nullptr, value.atom));
    classic::HeldAtom notAFunction;
    // This classic object also stands for a script object, but for one that is not a function.
    // Being a wrapper is thus not enough to be called.
    convertAtomToScriptAtom(notAFunction.atom, top, top->constructWithSignature(top->objectClass())->asAtom(),
                            nullptr);
    EXPECT_FALSE(group->callScriptFunction(classic::objectOfAtom(notAFunction.atom), value.atom));
    // Still the two entries of the first two calls: none of the three refused targets reached the
    // function.
    EXPECT_EQ(heard.size(), 2u);
  });
  clearNativeListeners();
}

TEST_F(AvmBridgeObjectTest, TheNetConnectionsNativesRefuseBeforeReachingItsPeer) {
  EXPECT_EQ(std::count(p::kPendingNativeClasses.begin(), p::kPendingNativeClasses.end(),
                       uint32_t(p::cls::NetConnection)),
            0);
  run([&] {
    auto code = runAs(ownContext);
    ClassClosure* cls = top->getClassById(p::cls::NetConnection);
    Atom receiver[1] = {kNullObjectAtom};
    // The array has one slot for the receiver, and the argument count is 0. Unlike createInstance,
    // construct runs the constructor, which is where the connection makes its peer.
    auto make = [&] { return pin(static_cast<NetConnectionObject*>(atomPtr(cls->construct(0, receiver)))); };

    // Without a classic NetConnection to make, there is no peer.
    NetConnectionObject* orphan = make();
    EXPECT_EQ(orphan->bridgedObject(), nullptr);
    // Natives that need the peer raise 2158 without it. The property maxPeerConnections is milder:
    // it reads as its default of 8, and a write is dropped without an error.
    EXPECT_EQ(error([&] { orphan->connected(); }).find("Error 2158"), 0u);
    EXPECT_EQ(error([&] { orphan->connect(nullptr, nullptr, 0); }).find("Error 2158"), 0u);
    EXPECT_EQ(orphan->maxPeerConnections(), 8u);
    orphan->setMaxPeerConnections(3);
    EXPECT_EQ(orphan->maxPeerConnections(), 8u) << "nowhere to keep it";

    // From here on the global object has a constructor under this name, so the next connection
    // gets a peer where the one above got none.
    side->set(side->global, "NetConnection", side->function("NetConnection"));
    NetConnectionObject* nc = make();
    classic::ScriptObject* peer = nc->bridgedObject();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(nc->classicNativeClassId(), 2100);
    EXPECT_EQ(nc->objectEncoding(), 3u);
    // Until script sets a client, the connection is its own client and would receive the server's
    // calls itself.
    EXPECT_EQ(nc->client(), nc->asAtom());
    EXPECT_EQ(nc->maxPeerConnections(), 8u);
    EXPECT_EQ(toUtf8String(nc->proxyType()), "none");
    EXPECT_EQ(nc->uri(), nullptr);

    // Forgets the construction of the peer, so that the check after the loop covers the refused
    // calls alone.
    side->calls.clear();
    // Unlike the table in the first test, this one stores functions, and the loop runs them. The
    // expected text begins with the error class and number and, where it matters, the argument
    // that was at fault.
    struct Refusal {
      const char* what;
      std::function<void()> call;
      const char* error;
    } refusals[] = {
        {"client = null", [&] { nc->setClient(kNullObjectAtom); }, "TypeError 2004"},
        {"objectEncoding 1", [&] { nc->setObjectEncoding(1); }, "ArgumentError 2008: 2008:objectEncoding"},
        {"proxyType null", [&] { nc->setProxyType(nullptr); }, "TypeError 2007: 2007:proxyType"},
        {"usingTLS", [&] { nc->usingTLS(); }, "ArgumentError 2126"},
        {"nearID", [&] { nc->nearID(); }, "ArgumentError 2126"},
        {"unconnectedPeerStreams", [&] { nc->unconnectedPeerStreams(); }, "ArgumentError 2126"},
        {"asfunction", [&] { nc->connect(str("ASFUNCTION:x"), nullptr, 0); }, "SecurityError 2157"},
        {"a URL no connection takes", [&] { nc->connect(str("rtmp:app"), nullptr, 0); },
         "ArgumentError 2004"},
        {"defaultObjectEncoding 2",
         [&] { static_cast<NetConnectionClass*>(cls)->setDefaultObjectEncoding(2); },
         "ArgumentError 2008: 2008:defaultObjectEncoding"},
    };
    // Position 0 means that the message starts with the expected text. The message on the right is
    // built just when the check fails, so a passing row runs its call once.
    for (const Refusal& r : refusals)
      EXPECT_EQ(error(r.call).find(r.error), 0u) << r.what << ": " << error(r.call);
    // The arguments and the connection state are checked on the script side first, so a refused
    // call must not leave even a partial trace on the classic side.
    EXPECT_TRUE(side->calls.empty()) << "nothing reached the peer";

    // connect: the command, the rest and the script side go to the peer's
    // script connect; its answer decides.
    Atom extra[] = {number(5)};
    // A null command is a valid one and arrives as "null". It is followed by the extra argument 5
    // and by a third value whose content is not compared here.
    nc->connect(nullptr, extra, 1);
    ASSERT_EQ(side->calls.size(), 1u);
    EXPECT_EQ(side->calls[0].function, "2100/300");
    EXPECT_EQ(side->calls[0].self, peer);
    ASSERT_EQ(side->calls[0].args.size(), 3u);
    EXPECT_EQ(side->calls[0].args[0], "null");
    EXPECT_EQ(side->calls[0].args[1], "5");
    nc->connect(str("rtmfp:"), nullptr, 0);  // the bare "rtmfp:" passes the URL test
    EXPECT_EQ(side->calls.back().args[0], "rtmfp:");
    // The peer's answer decides how connect ends. The default 7 was accepted above, 0 becomes
    // IOError 2129 naming the command, and -1 becomes IOError 2132.
    side->answers["2100/300"] = 0;
    EXPECT_EQ(error([&] { nc->connect(nullptr, nullptr, 0); }).find("IOError 2129: 2129:null"), 0u);
    side->answers["2100/300"] = -1;
    EXPECT_EQ(error([&] { nc->connect(nullptr, nullptr, 0); }).find("IOError 2132"), 0u);

    // Connected (the peer's "isConnected"): the encoding is fixed.
    ScriptAtom yes;
    ScriptAtom::setBoolean(yes, 1);
    // Setting the variable on the peer is enough to look connected: no connection is made, and
    // connected() reads its answer from there.
    peer->setVariableNamed("isConnected", yes, 0);
    EXPECT_EQ(nc->connected(), 1);
    // The value is judged before the state. While connected, the valid encoding 3 fails with 1074
    // because it can no longer be changed, but the invalid 1 still fails with 2008.
    EXPECT_EQ(error([&] { nc->setObjectEncoding(3); }).find("ReferenceError 1074"), 0u);
    EXPECT_EQ(error([&] { nc->setObjectEncoding(1); }).find("ArgumentError 2008"), 0u);
    // Any answer other than zero would do: the 7 of the recording side is turned into the boolean
    // 1.
    EXPECT_EQ(nc->usingTLS(), 1) << "the peer's native 5 answers 7";
    // The native is called here as well, as the log shows, but its answer 7 is a number, so the
    // property is null and not "7".
    EXPECT_EQ(nc->protocol(), nullptr) << "no text";
    EXPECT_EQ(side->calls.back().function, "2100/6");
    EXPECT_EQ(nc->unconnectedPeerStreams()->getLength(), 0u);
    // The same write that was dropped on the connection without a peer is kept here, since there
    // is a peer to hold it.
    nc->setMaxPeerConnections(20);
    EXPECT_EQ(nc->maxPeerConnections(), 20u);
    nc->setProxyType(str("HTTP"));
    EXPECT_EQ(toUtf8String(nc->proxyType()), "HTTP");

    // The compiled members' invoke forms reach the peer's natives.
    side->calls.clear();
    // The plain form and the Array form are compared side by side: both arrive under the class id
    // 2100, and the Array is spread into single arguments.
    nc->invoke(1, nullptr, 0);
    nc->invokeWithArgsArray(3, array(3));
    ASSERT_EQ(side->calls.size(), 2u);
    EXPECT_EQ(side->calls[0].function, "2100/1");
    EXPECT_EQ(side->calls[0].self, peer);
    EXPECT_EQ(side->calls[1].function, "2100/3");
    EXPECT_EQ(joined(side->calls[1].args), "0,1,2");
    ScriptAtom::setUndefined(yes);
  });
}

// The opposite direction of the test before: statuses, calls and answers start on the classic
// side, and the return values tell the classic caller whether script took them.
TEST_F(AvmBridgeObjectTest, TheNetConnectionCarriesStatusCallsAndAnswersToScript) {
  run([&] {
    auto code = runAs(ownContext);
    side->set(side->global, "NetConnection", side->function("NetConnection"));
    Atom receiver[1] = {kNullObjectAtom};
    auto* nc = pin(static_cast<NetConnectionObject*>(
        atomPtr(top->getClassById(p::cls::NetConnection)->construct(0, receiver))));
    std::vector<std::string> heard;
    top->callMethodWithSignature(nc->asAtom(), "addEventListener", str("netStatus"),
                                 listener([&](EventObject* e) {
                                   const Atom info = top->getPublicProperty(e->asAtom(), "info");
                                   heard.push_back(show(top->getPublicProperty(info, "code")));
                                 }));
    // A status event's information object becomes the event's info.
    ScriptObject* infoObject = pin(top->constructWithSignature(top->objectClass()));
    // The object is made in script, turned into a classic value and delivered. That the listener
    // reads the same code from the event shows that it survives the way there and back.
    infoObject->setAtomProperty(string("code"), string("NetConnection.Connect.Success"));
    ScriptAtom info;
    convertAtomToScriptAtom(info, top, infoObject->asAtom(), nullptr);
    EXPECT_TRUE(nc->deliverStatus(info));
    EXPECT_EQ(heard, std::vector<std::string>{"NetConnection.Connect.Success"});
    ScriptAtom::setUndefined(info);

    // The server's calls go to the client; one it lacks is not taken.
    std::vector<std::string> called;
    ScriptObject* client = pin(top->constructWithSignature(top->objectClass()));
    client->setAtomProperty(string("onBWDone"),
                            function([&](int32_t argc, Atom* argv) {
                              // The argument count leaves out the receiver: one classic argument
                              // gives argc 1, and the value 5 is at argv[1].
                              called.push_back("onBWDone " + std::to_string(argc) + " " + show(argv[1]));
                              return number(1);
                            })->asAtom());
    client->setAtomProperty(string("close"), function([&](int32_t, Atom*) {
                                               called.push_back("client close");
                                               return kUndefinedAtom;
                                             })->asAtom());
    nc->setClient(client->asAtom());
    ScriptAtom argument;
    ScriptAtom::setNumber(argument, 5, side->services());
    ScriptAtom result;
    EXPECT_TRUE(nc->callMethod("onBWDone", &argument, 1, &result));
    // The client's return value is converted back for the classic caller.
    EXPECT_EQ(side->show(result), "1");
    // A method the client lacks gives false, and the result pointer may be null here too.
    EXPECT_FALSE(nc->callMethod("missing", &argument, 1, nullptr));
    // A client's own close is asked once; a client without one leaves the
    // close to the connection's own member (the compiled close).
    EXPECT_TRUE(nc->callMethod("close", nullptr, 0, nullptr));
    // The exact list shows that the client's close ran once, and that the missing method reached
    // neither function.
    EXPECT_EQ(called, (std::vector<std::string>{"onBWDone 1 5", "client close"}));
    std::vector<std::string> async;
    top->callMethodWithSignature(nc->asAtom(), "addEventListener", str("asyncError"),
                                 listener([&](EventObject* e) {
                                   async.push_back(show(top->getPublicProperty(e->asAtom(), "error")));
                                 }));
    // The new client has no members at all, which is what sends the close below on to the
    // connection itself.
    nc->setClient(pin(top->constructWithSignature(top->objectClass()))->asAtom());
    // The name matches in any letter case and the connection is asked by
    // the same name: it has no "Close", so the miss is reported on it.
    nc->callMethod("Close", nullptr, 0, nullptr);
    // The error names the connection's class and not the client's, so the lookup did go on to the
    // connection, with the letter case of the call kept.
    EXPECT_EQ(async, std::vector<std::string>{"ReferenceError: 1069:Close|plumo.net.NetConnection|"});
    EXPECT_FALSE(nc->callMethod("other", nullptr, 0, nullptr));
    // The count is unchanged after "other": that miss returned false without being looked up on
    // the connection or reported.
    EXPECT_EQ(async.size(), 1u) << "only a close goes on to the connection";

    // An answer reaches its script Responder's result or status function.
    std::vector<std::string> answered;
    // Slot 0 is the receiver and slot 1 the result function. The argument count of 1 means that
    // this Responder has no status function, which the second delivery below depends on.
    Atom responderArgs[] = {kNullObjectAtom, function([&](int32_t, Atom* argv) {
                                               answered.push_back("result " + show(argv[1]));
                                               return kUndefinedAtom;
                                             })->asAtom()};
    ScriptObject* responder = pin(static_cast<ScriptObject*>(
        atomPtr(top->getClassById(p::cls::Responder)->construct(1, responderArgs))));
    ScriptAtom wrapped;
    convertAtomToScriptAtom(wrapped, top, responder->asAtom(), nullptr);
    // The flag picks the function: true goes to the result function, false to the status function.
    // With none set, or with a plain number in place of the Responder, the delivery returns false
    // and script hears nothing.
    EXPECT_TRUE(nc->deliverResponse(wrapped, true, argument));
    EXPECT_FALSE(nc->deliverResponse(wrapped, false, argument)) << "no status function";
    EXPECT_FALSE(nc->deliverResponse(argument, true, argument)) << "not a responder";
    // A single entry for three deliveries: the answer that lacked a status function was not passed
    // to the result function instead.
    EXPECT_EQ(answered, std::vector<std::string>{"result 5"});

    // A Responder's call refused across domains is a securityError event
    // of the connection naming both sides; any other call is not its.
    std::vector<std::string> refused;
    top->callMethodWithSignature(nc->asAtom(), "addEventListener", str("securityError"),
                                 listener([&](EventObject* e) {
                                   refused.push_back(show(top->getPublicProperty(e->asAtom(), "text")));
                                 }));
    EXPECT_TRUE(nc->reportCallProhibited(wrapped, "http://a.example/m.swf", "http://b.example/gw"));
    EXPECT_FALSE(nc->reportCallProhibited(argument, "x", "y")) << "not a responder";
    // The second report returned false and must not have raised an event. The check is fatal
    // because the text is read by index next.
    ASSERT_EQ(refused.size(), 1u);
    // The number and the two addresses are searched for separately, so the test does not depend on
    // the wording between them.
    EXPECT_NE(refused[0].find("2048"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("http://a.example/m.swf"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("http://b.example/gw"), std::string::npos) << refused[0];
    for (ScriptAtom* a : {&wrapped, &argument, &result}) ScriptAtom::setUndefined(*a);
  });
}

// The constructor's checks are met one after the other: a null connection, one that is not
// connected, then a peer id it does not accept. Each step mends the previous cause, so the next
// refusal can show.
TEST_F(AvmBridgeObjectTest, TheNetStreamsConstructionReachesItsPeerOnlyPastTheRefusals) {
  EXPECT_EQ(std::count(p::kPendingNativeClasses.begin(), p::kPendingNativeClasses.end(),
                       uint32_t(p::cls::NetStream)),
            0);
  run([&] {
    auto code = runAs(ownContext);
    side->set(side->global, "NetConnection", side->function("NetConnection"));
    // Both constructors are put on the global object beforehand, so the refusals below cannot be
    // explained by a class that was missing.
    side->set(side->global, "NetStream", side->function("NetStream"));
    Atom receiver[1] = {kNullObjectAtom};
    auto* nc = pin(static_cast<NetConnectionObject*>(
        atomPtr(top->getClassById(p::cls::NetConnection)->construct(0, receiver))));
    ClassClosure* cls = top->getClassById(p::cls::NetStream);
    auto make = [&] {
      // Made without running the constructor, so that ctor can be called on the same object again
      // after each refusal.
      return static_cast<NetStreamObject*>(
          pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    };
    NetStreamObject* ns = make();
    // Drops the log of the connection's own construction. The check for an empty log below then
    // speaks of the stream alone.
    side->calls.clear();
    EXPECT_EQ(error([&] { ns->ctor(nullptr, nullptr); }).find("TypeError 2007: 2007:connection"), 0u);
    // The same id is accepted further down, so it is the missing connection that is refused here.
    EXPECT_EQ(error([&] { ns->ctor(nc, str("connectToJXM")); }).find("ArgumentError 2126"), 0u);
    ScriptAtom yes;
    ScriptAtom::setBoolean(yes, 1);
    // The connection now counts as connected, which leaves the peer id as the one thing to refuse.
    // Error 2129 names the id as it was given, a null one as "null".
    nc->bridgedObject()->setVariableNamed("isConnected", yes, 0);
    EXPECT_EQ(error([&] {
                ns->ctor(nc, str("directConnections"));
              }).find("ArgumentError 2129: 2129:directConnections"),
              0u);
    EXPECT_EQ(error([&] { ns->ctor(nc, nullptr); }).find("ArgumentError 2129: 2129:null"), 0u);
    EXPECT_TRUE(side->calls.empty()) << "nothing reached a peer";

    // The peer is made on the global object, then the construction (203)
    // gets the carrier of the stream, the peer, the connection's peer and
    // the peer id.
    ns->ctor(nc, str("connectToJXM"));
    classic::ScriptObject* peer = ns->bridgedObject();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(ns->classicNativeClassId(), 2101);
    // Two calls in a fixed order: the peer has to exist first, since the construction native is
    // then called on it.
    ASSERT_EQ(side->calls.size(), 2u);
    EXPECT_EQ(side->calls[0].function, "NetStream");
    EXPECT_TRUE(side->calls[0].construct);
    EXPECT_EQ(side->calls[1].function, "2101/203");
    EXPECT_EQ(side->calls[1].self, peer);
    ASSERT_EQ(side->calls[1].args.size(), 4u);
    // The carrier and the two peers have no simple text to compare, so the test checks their
    // number and the peer id that comes last.
    EXPECT_EQ(side->calls[1].args[3], "connectToJXM");
    EXPECT_EQ(peer->securityContext(), top->currentSecurityContext()) << "the running code's";

    // The recording natives make no core stream: the stream is invalid.
    struct Refusal {
      const char* what;
      std::function<void()> call;
      const char* error;
    } refusals[] = {
        {"play()", [&] { ns->play(nullptr, 0); }, "ArgumentError 2001: 2001:0|1"},
        {"play(name)",
         [&] {
           // The name is kept in a local variable because play takes a pointer to its arguments.
           Atom name = string("clip");
           ns->play(&name, 1);
         },
         "Error 2154"},
        {"onResult", [&] { ns->onResult(3); }, "Error 2154"},
        {"checkPolicyFile", [&] { ns->checkPolicyFile(); }, "Error 2154"},
        {"audioReliable", [&] { ns->setAudioReliable(0); }, "Error 2154"},
        {"soundTransform", [&] { ns->soundTransform(); }, "Error 2154"},
        {"farID", [&] { ns->farID(); }, "ArgumentError 2126"},
        {"multicastFetchPeriod", [&] { ns->multicastFetchPeriod(); }, "ArgumentError 2126"},
        {"appendBytesAction", [&] { ns->appendBytesAction(str("resetBegin")); }, "TypeError 2004"},
        {"client = null", [&] { ns->setClient(kNullObjectAtom); }, "TypeError 2004"},
    };
    // Forgets the successful construction, so that the check after the loop sees what the refused
    // calls did.
    side->calls.clear();
    // The rows cover several reasons under different numbers: 2001 for a missing argument, 2154
    // where a core stream is needed, 2126 for the peer-to-peer properties and 2004 for bad values.
    for (const Refusal& r : refusals)
      EXPECT_EQ(error(r.call).find(r.error), 0u) << r.what << ": " << error(r.call);
    EXPECT_TRUE(side->calls.empty()) << "nothing reached the peer";
    // With a peer but no core stream, info is null and does not throw. The orphan below shows the
    // other case, where the peer itself is missing and the same property raises 2154.
    EXPECT_EQ(ns->info(), nullptr) << "a peer without a core stream";
    EXPECT_EQ(ns->objectEncodingOfConnection(), 3u) << "the class default";
    EXPECT_EQ(ns->client(), ns->asAtom());

    // The compiled members' invoke forms reach the peer's natives.
    ns->invoke(0, nullptr, 0);
    // A one-element Array holds just the number 0, so "0" in the log is that argument and not the
    // method index.
    ns->invokeWithArgsArray(4, array(1));
    ASSERT_EQ(side->calls.size(), 2u);
    EXPECT_EQ(side->calls[0].function, "2101/0");
    EXPECT_EQ(side->calls[0].self, peer);
    EXPECT_EQ(side->calls[1].function, "2101/4");
    EXPECT_EQ(joined(side->calls[1].args), "0");

    // Without a peer every native that needs one refuses.
    NetStreamObject* orphan = make();
    // This stream was created without running ctor, so no peer was ever made. The multicast
    // properties refuse with the same 2154 here, although multicastFetchPeriod on the stream with
    // a peer raised 2126.
    EXPECT_EQ(error([&] { orphan->info(); }).find("Error 2154"), 0u);
    EXPECT_EQ(error([&] { orphan->multicastInfo(); }).find("Error 2154"), 0u);
    EXPECT_EQ(error([&] { orphan->multicastWindowDuration(); }).find("Error 2154"), 0u);
    ScriptAtom::setUndefined(yes);
  });
}

}  // namespace
}  // namespace velmora::test
