// The compiled members of the connection, the stream and their statistics
// records on a player core whose classic side
// records every command by class id and code with its arguments: the
// argument lists of call and addHeader, the stream's construction and its
// commands (codes, named commands, milliseconds, result conversions), the
// records' figures and texts, the shared object's command codes, and the
// peer group's commands with their conversions and range refusals.
#include <cmath>
#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/net/NetGroupClasses.h"
#include "binding/net/ResponderClasses.h"
#include "binding/net/SharedObjectClasses.h"
#include "binding/net/tests/BridgeRecordingFixture.h"
#include "library/player/playerAbc/net/NetStream.h"

namespace velmora::test {
namespace {

// Adds script-side helpers to the recording fixture. A test body here runs inside run() and holds
// a runAs(ownContext) scope while it touches script objects. It then acts through script-visible
// members or native methods and reads side->calls, where a command stands as "classId/code" and a
// classic function under its own name. The recording accumulates across calls, so a test that
// counts calls or expects none has to clear it after its setup.
class NetBodiesTest : public AvmBridgeObjectTest {
 protected:
  // object.name(args...) through the property protocol.
  Atom callOn(Atom object, const char* name, std::vector<Atom> args = {}) {
    // The list always holds one element more than the arguments, so data() points at real storage
    // even when args is empty. The extra element is never passed on, because the count handed over
    // is args.size(). The signature string has one 'a' per argument: two arguments give "aa".
    std::vector<SignatureArgument> list;
    for (Atom a : args) list.push_back(AtomArgument{a});
    list.push_back(SignatureArgument());
    return top->callMethodWithSignatureList(object, name, std::string(args.size(), 'a'),
                                            {list.data(), args.size()});
  }
  // Slot 0 of argv is the receiver, which does not exist yet, so null stands there. The count
  // passed leaves it out: constructing with one argument gives a count of 1 and an argv of two
  // atoms.
  Atom construct(uint32_t classId, std::vector<Atom> args = {}) {
    std::vector<Atom> argv{kNullObjectAtom};
    argv.insert(argv.end(), args.begin(), args.end());
    return top->getClassById(classId)->construct(int32_t(args.size()), argv.data());
  }
  // A connection with a classic peer that reads connected.
  NetConnectionObject* connectedConnection() {
    // Both classic constructors are put in the global before the connection is built. The
    // NetStream one is used later, when a stream is constructed on this connection, and its call
    // shows in the recording as plain "NetStream".
    side->set(side->global, "NetConnection", side->function("NetConnection"));
    side->set(side->global, "NetStream", side->function("NetStream"));
    auto* nc = pin(static_cast<NetConnectionObject*>(atomPtr(construct(p::cls::NetConnection))));
    ScriptAtom yes;
    ScriptAtom::setBoolean(yes, 1);
    // The flag is written straight onto the classic peer, so the connection reads connected
    // without any connect command from the test. Streams in these tests are constructed on a
    // connection in this state.
    nc->bridgedObject()->setVariableNamed("isConnected", yes, 0);
    ScriptAtom::setUndefined(yes);
    return nc;
  }
  // A stream on the connection, kept for the test.
  Atom newStream(NetConnectionObject* nc) {
    // Constructing the stream records calls of its own, the classic constructor and two commands,
    // so callers clear side->calls afterwards if they compare the whole sequence or the number of
    // calls.
    const Atom ns = construct(p::cls::NetStream, {nc->asAtom()});
    pin(static_cast<ScriptObject*>(atomPtr(ns)));
    return ns;
  }
  // The last recorded call as "function(args...)", from the first argument
  // given (a stream argument prints as whatever the peer makes of it).
  std::string last(size_t fromArgument = 0) {
    // An empty recording gives "nothing" instead of reading back() of an empty vector, which also
    // lets a test assert that no command was sent.
    if (side->calls.empty()) return "nothing";
    const RecordingSide::Call& c = side->calls.back();
    // The start is clamped to the argument count, so skipping more arguments than were recorded
    // gives "code()" and not an iterator past the end. With fromArgument 1, a pause recorded as
    // (stream, pause, null, true, 12500) reads "2101/202(pause,null,true,12500)".
    std::vector<std::string> shown(c.args.begin() + std::min(fromArgument, c.args.size()), c.args.end());
    return c.function + "(" + joined(shown) + ")";
  }
  // Values are compared by their script string conversion, so the number 3 reads "3" and undefined
  // reads "undefined". Null and the text "null" look the same this way; where that matters the
  // tests compare atoms instead.
  std::string text(Atom value) { return toUtf8String(atomToString(core, value)); }
};

// Each row calls one member by name and compares the one command it produces. The rows also fix
// what is sent for omitted arguments: addHeader with only a name still sends three values, the
// name, false and null, while call sends just the arguments it was given.
TEST_F(NetBodiesTest, TheConnectionsSendersHandTheCoreExactlyTheirArguments) {
  run([&] {
    auto code = runAs(ownContext);
    NetConnectionObject* nc = connectedConnection();
    // Only the result function is given. The omitted status function must stay null, which the end
    // of the test checks on the native object after the responder has been through call.
    const Atom responder = construct(p::cls::Responder, {listener([](EventObject*) {})->asAtom()});
    side->calls.clear();
    const struct {
      const char* what;
      const char* member;
      std::vector<Atom> args;
      const char* sent;
    } rows[] = {
        {"call with a name and null", "call", {string("svc.echo"), kNullObjectAtom}, "2100/2(svc.echo,null)"},
        {"call with a responder, 1 and 2",
         "call",
         {string("svc.add"), responder, number(1), number(2)},
         "2100/2(svc.add,[object Responder],1,2)"},
        {"addHeader with a name", "addHeader", {string("auth")}, "2100/3(auth,false,null)"},
        {"addHeader whole", "addHeader", {string("auth"), kTrueAtom, number(5)}, "2100/3(auth,true,5)"},
        {"close", "close", {}, "2100/1()"},
    };
    for (const auto& row : rows) {
      // The count is taken before the call and must grow by exactly one, so a member that sent a
      // second command would fail even if its last one matched. The self check then ties the
      // command to this connection's own classic peer.
      const size_t before = side->calls.size();
      EXPECT_EQ(callOn(nc->asAtom(), row.member, row.args), kUndefinedAtom) << row.what;
      EXPECT_EQ(side->calls.size(), before + 1) << row.what;
      EXPECT_EQ(last(), row.sent) << row.what;
      EXPECT_EQ(side->calls.back().self, nc->bridgedObject()) << row.what;
    }

    // The responder keeps null as its status function.
    auto* kept = static_cast<ResponderObject*>(atomPtr(responder));
    EXPECT_NE(kept->result(), nullptr);
    EXPECT_EQ(kept->status(), nullptr);
  });
}

// The default encoding is checked against the AMF3 constant and against the literal 3, so the two
// constants cannot drift together unnoticed. The connection class's own default must agree with
// them.
TEST_F(NetBodiesTest, EncodingsDefaultsAndTheirRefusals) {
  run([&] {
    auto code = runAs(ownContext);
    ClassClosure* encoding = top->getClassById(p::cls::ObjectEncoding);
    EXPECT_EQ(text(top->getPublicProperty(encoding->asAtom(), "DEFAULT")),
              text(top->getPublicProperty(encoding->asAtom(), "AMF3")));
    EXPECT_EQ(text(top->getPublicProperty(encoding->asAtom(), "DEFAULT")), "3");
    ClassClosure* connection = top->getClassById(p::cls::NetConnection);
    EXPECT_EQ(text(top->getPublicProperty(connection->asAtom(), "defaultObjectEncoding")), "3");
    const Atom nc = construct(p::cls::NetConnection);
    // error() gives the text of what was thrown, or an empty string if nothing was. Requiring
    // find() to return 0 means the text must start with the error class and number; when nothing
    // is thrown find() gives npos and the check fails.
    EXPECT_EQ(
        error([&] { top->setPublicProperty(nc, "objectEncoding", number(7)); }).find("ArgumentError 2008"),
        0u);
  });
}

// Omitting the peer ID and passing null are different cases here: the omitted argument takes the
// default and the stream is built, while an explicit null is refused.
TEST_F(NetBodiesTest, TheStreamAsksForItsIdOnceAndOnlyForTheDefaultPeer) {
  run([&] {
    auto code = runAs(ownContext);
    NetConnectionObject* nc = connectedConnection();
    // Cleared once the connection exists, so that the sequence below holds only what the stream's
    // construction records.
    side->calls.clear();
    pin(static_cast<ScriptObject*>(atomPtr(construct(p::cls::NetStream, {nc->asAtom()}))));
    // The whole list of function names is compared, not just the last one, so both the order and
    // the absence of further calls are checked. Of the three entries, 2101/203 belongs to the
    // stream class and 2100/2 is the connection's call command.
    std::vector<std::string> order;
    for (const auto& c : side->calls) order.push_back(c.function);
    EXPECT_EQ(joined(order), "NetStream,2101/203,2100/2") << "the native ctor first, then one call";
    EXPECT_EQ(last(), "2100/2(createStream,[object Responder])");

    // Any other peer ID is the native's to refuse, before anything is sent.
    side->calls.clear();
    // The recording is not cleared between the two refusals, so the single check after the loop
    // covers both peer IDs.
    for (const Atom peerID : {kNullObjectAtom, string("directConnections")})
      EXPECT_EQ(error([&] {
                  construct(p::cls::NetStream, {nc->asAtom(), peerID});
                }).find("ArgumentError 2129"),
                0u);
    EXPECT_EQ(last(), "nothing");
  });
}

// attach hands the core this stream and the other connection, then asks that
// connection for a stream id, whatever the stream's peer ID.
TEST_F(NetBodiesTest, AttachHandsOverTheStreamThenAsksTheOtherConnectionForAnId) {
  run([&] {
    auto code = runAs(ownContext);
    const Atom ns = newStream(connectedConnection());
    // A second connection with its own classic peer. It is built before the recording is cleared,
    // so neither its setup nor the stream's own createStream call is mistaken for what attach
    // sends.
    NetConnectionObject* other = connectedConnection();
    side->calls.clear();
    EXPECT_EQ(error([&] { callOn(ns, "attach", {other->asAtom()}); }), "");
    std::vector<std::string> order;
    for (const auto& c : side->calls) order.push_back(c.function);
    EXPECT_EQ(joined(order), "2101/345,2100/2") << "the stream handed over first, then one call";
    EXPECT_EQ(last(), "2100/2(createStream,[object Responder])");
  });
}

// The status functions of the stream's "createStream" responder and of the
// group: a NetStatusEvent of the literal type "status" (not "netStatus"),
// neither bubbling nor cancelable, whose info is the answer itself.
TEST_F(NetBodiesTest, AStatusAnswerIsDispatchedAsAStatusEventWithItsInfo) {
  run([&] {
    auto code = runAs(ownContext);
    auto* stream = static_cast<ScriptObject*>(atomPtr(newStream(connectedConnection())));
    ClassClosure* groupClass = top->getClassById(p::cls::NetGroup);
    // createInstance makes the object from the class's vtable and prototype without running the
    // script constructor, so the group needs no constructor arguments. It is pinned because the
    // test goes on using it through a raw pointer.
    auto* group = pin(groupClass->createInstance(groupClass->instanceVTable(), groupClass->prototypePtr()));
    const struct {
      ScriptObject* receiver;
      uint32_t onStatus;
    } rows[] = {{stream, p::mn::NetStream_onStatus}, {group, p::mn::NetGroup_onStatus}};
    for (const auto& row : rows) {
      // The listeners capture this vector by reference, and it lives for one pass of the loop.
      // That works because the event is dispatched during the call below, within the same pass.
      // Nothing should make this receiver dispatch these types once the pass has ended.
      std::vector<std::string> heard;
      // Both types are listened for, so an event sent as "netStatus" would be heard and reported
      // instead of silently missed. The single expected entry also rules out one event of each
      // type.
      for (const char* type : {"status", "netStatus"})
        top->callMethodWithSignature(
            row.receiver->asAtom(), "addEventListener", str(type), listener([&](EventObject* e) {
              const Atom info = top->getPublicProperty(e->asAtom(), "info");
              heard.push_back(text(e->typeAtom()) + " " +
                              text(top->getPublicProperty(e->asAtom(), "bubbles")) + " " +
                              text(top->getPublicProperty(e->asAtom(), "cancelable")) + " " +
                              text(top->getPublicProperty(info, "code")));
            }));
      ScriptObject* info = top->constructWithSignature(top->objectClass());
      top->setPublicProperty(info->asAtom(), "code", str("Failed")->asAtom());
      Multiname name;
      // The name is taken from the player pool's multiname table, so its namespace comes along
      // with it, and the binding is then looked up in the receiver's own traits. The argument
      // count of 1 leaves out the receiver in argv[0], as in construct().
      core->playerPool()->parseMultiname(row.onStatus, name);
      Atom argv[] = {row.receiver->asAtom(), info->asAtom()};
      top->callPropertyByBinding(argv[0], &name, 1, argv, row.receiver->vtable,
                                 top->lookupBinding(row.receiver->vtable->traits, &name));
      EXPECT_EQ(heard, std::vector<std::string>{"status false false Failed"}) << row.onStatus;
    }
  });
}

// The record the core stream hands "onPlayStatus" at the end of the data
// is made by the stream class's own private method.
TEST_F(NetBodiesTest, ThePlayCompleteRecordComesFromTheStreamClass) {
  run([&] {
    auto code = runAs(ownContext);
    NetConnectionObject* nc = connectedConnection();
    // The stream is cast to its native type because the record is made through a native method,
    // called here directly and not by a script name.
    auto* ns = pin(static_cast<NetStreamObject*>(atomPtr(construct(p::cls::NetStream, {nc->asAtom()}))));
    std::unique_ptr<net::CommandValues> values = ns->createOnPlayStatusCompleteObject();
    // These are ASSERTs because the lines after them dereference the values and the record. The
    // test owns the values through the unique_ptr and keeps them until the record has been
    // converted to a script atom.
    ASSERT_TRUE(values);
    ASSERT_EQ(values->count(), 1);
    const ScriptAtom* record = classic::classicValueAt(*values, 0);
    ASSERT_TRUE(record && values->isObject(0));
    // The handler of a script client is given the object itself back.
    const Atom object = convertScriptAtomToAtom(top, *record);
    EXPECT_EQ(text(top->getPublicProperty(object, "level")), "status");
    EXPECT_EQ(text(top->getPublicProperty(object, "code")), "NetStream.Play.Complete");
  });
}

// Commands under code 202 carry the stream, a command name and null before their own arguments;
// step sends the same shape under code 453. The other commands here send their arguments without
// the stream in front, which is why each row says how many to skip.
TEST_F(NetBodiesTest, TheStreamsCommandsCodesAndMilliseconds) {
  run([&] {
    auto code = runAs(ownContext);
    const Atom ns = newStream(connectedConnection());
    // The pause commands send the stream's current time in milliseconds, so an answer of 12.5
    // seconds must appear as 12500 in their rows. The seek row does the same conversion on its
    // argument: 1.5 becomes 1500.
    side->numberAnswers["2101/300"] = 12.5;  // time
    // Several rows fix a choice and not just a code. togglePause sends undefined where pause sends
    // true and resume false. An empty publish type is dropped as if omitted, while publishing
    // nothing sends null as the name. receiveVideoFPS shares the name receiveVideo and differs
    // only in sending a number instead of a boolean.
    const struct {
      const char* what;
      const char* member;
      std::vector<Atom> args;
      const char* sent;  // from the first argument after the stream for 202 and 453
      size_t skip;
    } rows[] = {
        {"pause", "pause", {}, "2101/202(pause,null,true,12500)", 1},
        {"resume", "resume", {}, "2101/202(pause,null,false,12500)", 1},
        {"togglePause", "togglePause", {}, "2101/202(pause,null,undefined,12500)", 1},
        {"seek 1.5", "seek", {number(1.5)}, "2101/202(seek,null,1500)", 1},
        {"publish a name", "publish", {string("cam")}, "2101/202(publish,null,cam)", 1},
        {"publish an empty type", "publish", {string("cam"), string("")}, "2101/202(publish,null,cam)", 1},
        {"publish with a type",
         "publish",
         {string("cam"), string("live")},
         "2101/202(publish,null,cam,live)",
         1},
        {"publish nothing", "publish", {}, "2101/202(publish,null,null)", 1},
        {"receiveAudio", "receiveAudio", {kFalseAtom}, "2101/202(receiveAudio,null,false)", 1},
        {"receiveVideo", "receiveVideo", {kTrueAtom}, "2101/202(receiveVideo,null,true)", 1},
        {"receiveVideoFPS 15", "receiveVideoFPS", {number(15)}, "2101/202(receiveVideo,null,15)", 1},
        {"step 3", "step", {number(3)}, "2101/453(step,null,3)", 1},
        {"send", "send", {string("onCue"), number(4)}, "2101/3(onCue,4)", 0},
        {"attachCamera", "attachCamera", {kNullObjectAtom}, "2101/2(null,-1)", 0},
        {"attachAudio", "attachAudio", {kNullObjectAtom}, "2101/1(null)", 0},
        {"close", "close", {}, "2101/0()", 0},
    };
    // Only the last command is compared, since a member may ask the core for something first, as
    // the pause commands do for the time.
    for (const auto& row : rows) {
      side->calls.clear();
      EXPECT_EQ(error([&] { callOn(ns, row.member, row.args); }), "") << row.what;
      EXPECT_EQ(last(row.skip), row.sent) << row.what;
    }

    // Accessors: the code, the value sent, the answer converted.
    const struct {
      const char* property;
      const char* setCode;
      const char* getCode;
    } accessors[] = {
        {"bufferTime", "2101/4", "2101/302"},       {"maxPauseBufferTime", "2101/401", "2101/400"},
        {"backBufferTime", "2101/451", "2101/450"}, {"bufferTimeMax", "2101/411", "2101/410"},
        {"inBufferSeek", "2101/455", "2101/454"},
    };
    for (const auto& a : accessors) {
      side->calls.clear();
      EXPECT_EQ(error([&] { top->setPublicProperty(ns, a.property, number(2.5)); }), "") << a.property;
      // The same 2.5 is assigned to every property. inBufferSeek is a boolean, so the value is
      // coerced before it is sent and arrives as true; the others pass 2.5 through unchanged.
      EXPECT_EQ(last(),
                std::string(a.setCode) + (std::string(a.property) == "inBufferSeek" ? "(true)" : "(2.5)"))
          << a.property;
      // The value read is ignored here. This step checks only that the getter sends its own code
      // with no arguments; conversions of the answer are checked separately below.
      top->getPublicProperty(ns, a.property);
      EXPECT_EQ(last(), std::string(a.getCode) + "()") << a.property;
    }
    // In side->answers, -1 stands for undefined, 0 for false and 1 for true. An undefined answer
    // converted to a number gives NaN, so bufferTime reads NaN and not 0.
    side->answers["2101/302"] = -1;  // undefined
    EXPECT_TRUE(std::isnan(atomToNumber(top->getPublicProperty(ns, "bufferTime"))));
    // The byte counts are unsigned 32-bit values, so answers outside that range wrap modulo 2^32:
    // 4294967296 + 5 reads 5, and the -1 given for bytesTotal reads 4294967295.
    side->numberAnswers["2101/305"] = 4294967296.0 + 5;
    EXPECT_EQ(text(top->getPublicProperty(ns, "bytesLoaded")), "5");
    side->numberAnswers["2101/306"] = -1;
    EXPECT_EQ(text(top->getPublicProperty(ns, "bytesTotal")), "4294967295");
    const struct {
      const char* property;
      const char* code;
    } getters[] = {{"time", "2101/300"},       {"currentFPS", "2101/301"},      {"bufferLength", "2101/303"},
                   {"liveDelay", "2101/304"},  {"decodedFrames", "2101/307"},   {"videoCodec", "2101/311"},
                   {"audioCodec", "2101/313"}, {"backBufferLength", "2101/452"}};
    for (const auto& g : getters) {
      side->calls.clear();
      top->getPublicProperty(ns, g.property);
      EXPECT_EQ(last(), std::string(g.code) + "()") << g.property;
    }
    // The stream class's own onPeerConnect accepts the peer by returning true, even when it is
    // given null.
    EXPECT_EQ(callOn(ns, "onPeerConnect", {kNullObjectAtom}), kTrueAtom);
  });
}

// The codes the compiled members read are the classes' own constants; each
// against the core's command table.
TEST_F(NetBodiesTest, TheCommandCodesAgreeWithTheCoresTable) {
  run([&] {
    auto code = runAs(ownContext);
    // Slot ids count from 1, while getSlotAtom takes an index from 0, hence the subtraction: slot
    // id 1 is read at index 0. The constants are static, so they are read from the class closure
    // and not from an instance.
    auto codeOf = [&](uint32_t classId, uint32_t slotId) {
      return atomToUint32(top->getClassById(classId)->getSlotAtom(slotId - 1));
    };
    namespace s = p::slot;
    // Codes are unique only within a class: 0 is connect for NetConnection and SharedObject but
    // close for NetStream. NetStream's codes also have gaps, such as 4 to 202 and 314 to 340, so a
    // code cannot be worked out from a constant's position.
    const struct {
      uint32_t classId, slotId, code;
    } codes[] = {
        {p::cls::NetConnection, s::NetConnection_static_kConnect, 0},
        {p::cls::NetConnection, s::NetConnection_static_kClose, 1},
        {p::cls::NetConnection, s::NetConnection_static_kCall, 2},
        {p::cls::NetConnection, s::NetConnection_static_kAddHeader, 3},
        {p::cls::NetConnection, s::NetConnection_static_kGetConnectedProxyType, 4},
        {p::cls::NetConnection, s::NetConnection_static_kGetUsingTLS, 5},
        {p::cls::NetConnection, s::NetConnection_static_kGetProtocol, 6},
        {p::cls::NetConnection, s::NetConnection_static_kGetNearID, 7},
        {p::cls::NetConnection, s::NetConnection_static_kGetFarID, 8},
        {p::cls::NetConnection, s::NetConnection_static_kGetNearNonce, 9},
        {p::cls::NetConnection, s::NetConnection_static_kGetFarNonce, 10},
        {p::cls::NetStream, s::NetStream_static_kClose, 0},
        {p::cls::NetStream, s::NetStream_static_kAttachAudio, 1},
        {p::cls::NetStream, s::NetStream_static_kAttachVideo, 2},
        {p::cls::NetStream, s::NetStream_static_kSend, 3},
        {p::cls::NetStream, s::NetStream_static_kSetBufferTime, 4},
        {p::cls::NetStream, s::NetStream_static_kCall, 202},
        {p::cls::NetStream, s::NetStream_static_kGetTime, 300},
        {p::cls::NetStream, s::NetStream_static_kGetCurrentFps, 301},
        {p::cls::NetStream, s::NetStream_static_kGetBufferTime, 302},
        {p::cls::NetStream, s::NetStream_static_kGetBufferLength, 303},
        {p::cls::NetStream, s::NetStream_static_kGetLiveDelay, 304},
        {p::cls::NetStream, s::NetStream_static_kGetBytesLoaded, 305},
        {p::cls::NetStream, s::NetStream_static_kGetBytesTotal, 306},
        {p::cls::NetStream, s::NetStream_static_kGetTotalFrames, 307},
        {p::cls::NetStream, s::NetStream_static_kSetTotalFrames, 308},
        {p::cls::NetStream, s::NetStream_static_kGetVideoCodecID, 311},
        {p::cls::NetStream, s::NetStream_static_kSetVideoCodecID, 312},
        {p::cls::NetStream, s::NetStream_static_kGetAudioCodecID, 313},
        {p::cls::NetStream, s::NetStream_static_kSetAudioCodecID, 314},
        {p::cls::NetStream, s::NetStream_static_kGetFarID, 340},
        {p::cls::NetStream, s::NetStream_static_kGetNearNonce, 341},
        {p::cls::NetStream, s::NetStream_static_kGetFarNonce, 342},
        {p::cls::NetStream, s::NetStream_static_kGetInfo, 343},
        {p::cls::NetStream, s::NetStream_static_kGetMulticastInfo, 344},
        {p::cls::NetStream, s::NetStream_static_kAttach, 345},
        {p::cls::NetStream, s::NetStream_static_kGetMaxPauseBufferTime, 400},
        {p::cls::NetStream, s::NetStream_static_kSetMaxPauseBufferTime, 401},
        {p::cls::NetStream, s::NetStream_static_kGetBufferTimeMax, 410},
        {p::cls::NetStream, s::NetStream_static_kSetBufferTimeMax, 411},
        {p::cls::NetStream, s::NetStream_static_kGetBackBufferTime, 450},
        {p::cls::NetStream, s::NetStream_static_kSetBackBufferTime, 451},
        {p::cls::NetStream, s::NetStream_static_kGetBackBufferLength, 452},
        {p::cls::NetStream, s::NetStream_static_kStep, 453},
        {p::cls::NetStream, s::NetStream_static_kGetInBufferSeek, 454},
        {p::cls::NetStream, s::NetStream_static_kSetInBufferSeek, 455},
        {p::cls::SharedObject, s::SharedObject_static_kConnect, 0},
        {p::cls::SharedObject, s::SharedObject_static_kSend, 1},
        {p::cls::SharedObject, s::SharedObject_static_kFlush, 2},
        {p::cls::SharedObject, s::SharedObject_static_kClose, 3},
        {p::cls::SharedObject, s::SharedObject_static_kGetSize, 4},
        {p::cls::SharedObject, s::SharedObject_static_kSetFps, 5},
        {p::cls::SharedObject, s::SharedObject_static_kClear, 6},
    };
    // A mismatch prints the class id and slot id, since the table holds no names that could be
    // shown.
    for (const auto& c : codes)
      EXPECT_EQ(codeOf(c.classId, c.slotId), c.code) << c.classId << "/" << c.slotId;
  });
}

// flush turns the core's answer into "flushed" for anything loosely equal
// to true (the number 1 too), "pending" for that text, and raises 2130
// otherwise; connect raises 2139 for a false answer.
TEST_F(NetBodiesTest, TheSharedObjectsFlushAndConnectAnswers) {
  run([&] {
    auto code = runAs(ownContext);
    ClassClosure* cls = top->getClassById(p::cls::SharedObject);
    // constructNative gives the shared object without going through a script call. The classic
    // object has to be attached before flush or connect is called, because their commands are
    // recorded and answered on that side.
    auto* so = pin(static_cast<SharedObjectObject*>(PlayerAvmCore::of(core)->constructNative(top, cls)));
    so->attachClassicObject(side->object());
    const std::string flushNative = "2106/2";
    // Loose equality with true compares against the number 1, so the number 1 counts as flushed
    // but 2 does not. A text such as "flushed" converts to NaN and fails as well, although it is
    // the very word flush returns on success. "pending" is accepted only because it is matched as
    // text.
    const struct {
      const char* what;
      std::function<void()> answer;
      const char* result;  // the answer's text, or the error raised
    } rows[] = {
        {"true", [&] { side->answers[flushNative] = 1; }, "flushed"},
        {"the number 1", [&] { side->numberAnswers[flushNative] = 1; }, "flushed"},
        {"\"pending\"", [&] { side->textAnswers[flushNative] = "pending"; }, "pending"},
        {"false", [&] { side->answers[flushNative] = 0; }, "Error 2130"},
        {"undefined", [&] { side->answers[flushNative] = -1; }, "Error 2130"},
        {"the number 2", [&] { side->numberAnswers[flushNative] = 2; }, "Error 2130"},
        {"\"flushed\"", [&] { side->textAnswers[flushNative] = "flushed"; }, "Error 2130"},
    };
    for (const auto& row : rows) {
      // An answer may sit in any of the three maps under the same key, so all are emptied before
      // the row sets its own. Otherwise a boolean left from one row could answer in place of the
      // next row's number or text.
      side->answers.clear();
      side->numberAnswers.clear();
      side->textAnswers.clear();
      row.answer();
      std::string result;
      const std::string thrown = error([&] { result = text(callOn(so->asAtom(), "flush")); });
      // When flush throws, the text is cut at the first colon, so a message that starts "Error
      // 2130:" compares as "Error 2130". When nothing is thrown the returned text is compared
      // instead.
      EXPECT_EQ(thrown.empty() ? result : thrown.substr(0, thrown.find(':')), row.result) << row.what;
      // The omitted argument is sent as 0. The command must be recorded for the refused answers
      // too, because the error is raised only after the core has answered.
      EXPECT_EQ(last(), "2106/2(0)") << row.what;
    }
    // The same connect call is made twice and only the core's answer changes, so the error is
    // shown to depend on the answer and not on the null argument.
    side->answers["2106/0"] = 0;
    EXPECT_EQ(error([&] { callOn(so->asAtom(), "connect", {kNullObjectAtom}); }).find("Error 2139"), 0u);
    side->answers["2106/0"] = 1;
    EXPECT_EQ(error([&] { callOn(so->asAtom(), "connect", {kNullObjectAtom}); }), "");
  });
}

// The figures are the numbers 1 to 20 in constructor order, so each value names its own position
// and two swapped fields would show at once.
TEST_F(NetBodiesTest, TheStatisticsRecordsKeepEveryFigureAndPrintThem) {
  run([&] {
    auto code = runAs(ownContext);
    std::vector<Atom> figures;
    for (int i = 1; i <= 20; ++i) figures.push_back(number(i));
    const Atom info = construct(p::cls::NetStreamInfo, figures);
    EXPECT_EQ(text(top->getPublicProperty(info, "audioBufferByteLength")), "12");
    EXPECT_EQ(text(top->getPublicProperty(info, "audioBufferLength")), "15");
    EXPECT_EQ(text(top->getPublicProperty(info, "SRTT")), "18");
    // The printed order is not the constructor order: the three buffer lengths, arguments 15 to
    // 17, come before the three byte lengths, arguments 12 to 14. The last figure ends the text
    // with no space after it.
    EXPECT_EQ(
        text(callOn(info, "toString")),
        "currentBytesPerSecond=1 byteCount=2 maxBytesPerSecond=3 audioBytesPerSecond=4 audioByteCount=5 "
        "videoBytesPerSecond=6 videoByteCount=7 dataBytesPerSecond=8 dataByteCount=9 "
        "playbackBytesPerSecond=10 droppedFrames=11 audioBufferLength=15 videoBufferLength=16 "
        "dataBufferLength=17 audioBufferByteLength=12 videoBufferByteLength=13 dataBufferByteLength=14 "
        "srtt=18 audioLossRate=19 videoLossRate=20");
    // The figures are kept as floating-point numbers, so NaN and 1.5 must print as they are and
    // not as 0 and 1.
    figures[0] = number(std::nan(""));
    figures[1] = number(1.5);
    const std::string odd = text(callOn(construct(p::cls::NetStreamInfo, figures), "toString"));
    EXPECT_EQ(odd.find("currentBytesPerSecond=NaN byteCount=1.5 "), 0u) << odd;

    // The multicast record takes 19 figures, one fewer than the stream record. They are all
    // refilled because the first two were overwritten just above.
    figures.resize(19);
    for (int i = 0; i < 19; ++i) figures[i] = number(i + 1);
    const Atom multicast = construct(p::cls::NetStreamMulticastInfo, figures);
    const std::string printed = text(callOn(multicast, "toString"));
    EXPECT_EQ(printed.find("sendDataBytesPerSecond=1 sendControlBytesPerSecond=2 "), 0u) << printed;
    EXPECT_NE(printed.find(" bytesReceivedFromServer=15 fragmentsReceivedFromServer=16 "), std::string::npos);
    // The expected ending, "fragmentsReceivedFromIPMulticast=19", is exactly 35 characters long,
    // so this also shows that nothing is printed after the last figure.
    EXPECT_EQ(printed.substr(printed.size() - 35), "fragmentsReceivedFromIPMulticast=19");
    EXPECT_EQ(text(top->getPublicProperty(multicast, "bytesReceivedFromIPMulticast")), "18");
    // A second record built from the same figures must print the same text.
    EXPECT_EQ(text(callOn(construct(p::cls::NetStreamMulticastInfo, figures), "toString")), printed);

    const Atom options = construct(p::cls::NetStreamPlayOptions);
    EXPECT_EQ(text(top->getPublicProperty(options, "start")), "-2");
    EXPECT_EQ(text(top->getPublicProperty(options, "len")), "-1");
    EXPECT_EQ(text(top->getPublicProperty(options, "offset")), "-1");
    // Compared as an atom, because the text of a null string and of the string "null" would be the
    // same.
    EXPECT_EQ(top->getPublicProperty(options, "streamName"), kNullStringAtom);
    top->setPublicProperty(options, "extra", number(4));
    EXPECT_EQ(text(top->getPublicProperty(options, "extra")), "4") << "dynamic";
  });
}

// The default peer answer is 7, and the expected texts show what each member makes of it: the
// members that return text give "7", addNeighbor and addMemberHint turn it into true, and those
// that return nothing give undefined.
TEST_F(NetBodiesTest, TheGroupsMembersSendTheirCommandsToThePeer) {
  run([&] {
    auto code = runAs(ownContext);
    ClassClosure* cls = top->getClassById(p::cls::NetGroup);
    auto* group =
        static_cast<NetGroupObject*>(pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    classic::ScriptObject* peer = side->object();
    // The group was made without running its constructor, so the peer is attached by hand. This
    // must come before any member is called, since the commands are sent to that object.
    group->attachPeer(peer, NetGroupObject::kClassicNativeId);
    const Atom message = string("hello");
    const Atom object = top->constructWithSignature(top->objectClass())->asAtom();
    // Members that share a code differ in their arguments. The add and remove pairs send true or
    // false first, and sendToAllNeighbors is sendToNeighbor's command with the fixed text
    // "allNeighbors". The index rows also mark what is let through: 2^53 itself, a start above the
    // end (2 and 1), and NaN, which is sent on as NaN.
    const struct {
      const char* member;
      std::vector<Atom> args;
      const char* sent;
      const char* answer;  // the peer answers 7
    } rows[] = {
        {"close", {}, "2108/0()", "undefined"},
        {"post", {message}, "2108/344(hello)", "7"},
        {"sendToNearest", {message, string("ab")}, "2108/345(hello,ab,null,null)", "7"},
        {"sendToNeighbor", {message, string("nextDecreasing")}, "2108/346(hello,nextDecreasing)", "7"},
        {"sendToAllNeighbors", {message}, "2108/346(hello,allNeighbors)", "7"},
        {"addHaveObjects",
         {number(0), number(9007199254740992.0)},
         "2108/357(true,0,9007199254740992)",
         "undefined"},
        {"removeHaveObjects", {number(2), number(1)}, "2108/357(false,2,1)", "undefined"},
        {"addWantObjects", {number(std::nan("")), number(1)}, "2108/358(true,NaN,1)", "undefined"},
        {"removeWantObjects", {number(3), number(4)}, "2108/358(false,3,4)", "undefined"},
        {"writeRequestedObject", {number(5), object}, "2108/359(5,[object Object])", "undefined"},
        {"denyRequestedObject", {number(6)}, "2108/360(6)", "undefined"},
        {"addNeighbor", {string("peer")}, "2108/361(peer)", "true"},
        {"addMemberHint", {string("peer")}, "2108/362(peer)", "true"},
    };
    for (const auto& row : rows) {
      side->calls.clear();
      const Atom answer = callOn(group->asAtom(), row.member, row.args);
      // An ASSERT because back() is read next and must not be called on an empty recording. It
      // also holds each member to exactly one command.
      ASSERT_EQ(side->calls.size(), 1u) << row.member;
      EXPECT_EQ(last(), row.sent) << row.member;
      EXPECT_EQ(side->calls.back().self, peer) << row.member;
      EXPECT_EQ(text(answer), row.answer) << row.member;
    }
    // The getters and setters.
    const struct {
      const char* property;
      const char* sent;
      const char* answer;
    } getters[] = {
        {"replicationStrategy", "2108/355()", "7"},
        {"estimatedMemberCount", "2108/349()", "7"},
        {"neighborCount", "2108/350()", "7"},
        {"receiveMode", "2108/347()", "7"},
    };
    for (const auto& row : getters) {
      side->calls.clear();
      EXPECT_EQ(text(top->getPublicProperty(group->asAtom(), row.property)), row.answer) << row.property;
      EXPECT_EQ(last(), row.sent) << row.property;
    }
    side->calls.clear();
    top->setPublicProperty(group->asAtom(), "receiveMode", string("nearest"));
    EXPECT_EQ(last(), "2108/348(nearest)");
    top->setPublicProperty(group->asAtom(), "replicationStrategy", string("rarestFirst"));
    EXPECT_EQ(last(), "2108/356(rarestFirst)");

    // Indexes outside 0 to 2^53: RangeError 2006, nothing sent.
    side->calls.clear();
    // Each member is tried with a bad start and a good end, then the other way round, so both
    // indexes are checked. 9007199254740994 is the next double above 2^53, since 2^53 + 1 cannot
    // be represented, which makes it the smallest value that must be refused.
    for (const char* member :
         {"addHaveObjects", "removeHaveObjects", "addWantObjects", "removeWantObjects"}) {
      EXPECT_EQ(error([&] {
                  callOn(group->asAtom(), member, {number(-1), number(5)});
                }).find("RangeError 2006"),
                0u)
          << member;
      EXPECT_EQ(error([&] {
                  callOn(group->asAtom(), member, {number(0), number(9007199254740994.0)});
                }).find("RangeError 2006"),
                0u)
          << member;
    }
    // Checked once after the loop, so it covers all eight refusals: the range check has to come
    // before the command is sent.
    EXPECT_TRUE(side->calls.empty());

    // A peer that answers nothing: NaN, null and false.
    for (const char* native : {"2108/349", "2108/347", "2108/361", "2108/344"}) side->answers[native] = -1;
    // The same undefined answer is converted to each member's own type: a number becomes NaN, a
    // text null and a boolean false. The null results are tested with atomIsNull, because as text
    // they could not be told from the string "null".
    EXPECT_EQ(text(top->getPublicProperty(group->asAtom(), "estimatedMemberCount")), "NaN");
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(group->asAtom(), "receiveMode")));
    EXPECT_EQ(callOn(group->asAtom(), "addNeighbor", {string("peer")}), kFalseAtom);
    EXPECT_TRUE(atomIsNull(callOn(group->asAtom(), "post", {message})));
  });
}

}  // namespace
}  // namespace velmora::test
