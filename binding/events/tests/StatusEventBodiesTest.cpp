// The compiled members of the device, status, timer, window, progress,
// socket, SQL, invocation and file events on a player core: every
// builder's letters against the constructor's parameter order, one table
// per group of defaults and texts, what clones share and what they derive
// again, GeolocationEvent's int time stamp against python3's modular
// conversion, the stack-trace copy, and events the builders make reaching
// a listener, or reported as unhandled.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/tests/EventBodyCases.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;
using test::BuilderRow;

// Each row gives a class, a builder signature and the properties that its letters fill, in order:
// "Sbbss" has five letters and five names. In the dispatches below, S takes a String, s a C
// string, b a Boolean, n a double and o an object. InvokeEvent has two rows, with and without its
// reason, and ":int" marks a value passed as a number but held as an int.
const std::vector<BuilderRow> kStatusBuilders = {
    {p::cls::StatusEvent, "Sbbss", {"type", "bubbles", "cancelable", "code", "level"}},
    {p::cls::NetStatusEvent, "Sbbo", {"type", "bubbles", "cancelable", "info"}},
    {p::cls::SyncEvent, "Sbbo", {"type", "bubbles", "cancelable", "changeList"}},
    {p::cls::TimerEvent, "Sbb", {"type", "bubbles", "cancelable"}},
    {p::cls::ProgressEvent, "Sbbnn", {"type", "bubbles", "cancelable", "bytesLoaded", "bytesTotal"}},
    {p::cls::OutputProgressEvent, "Sbbnn", {"type", "bubbles", "cancelable", "bytesPending", "bytesTotal"}},
    {p::cls::SampleDataEvent, "Sbbno", {"type", "bubbles", "cancelable", "position", "data"}},
    {p::cls::ShaderEvent, "Sbbooo", {"type", "bubbles", "cancelable", "bitmapData", "byteArray", "vector"}},
    {p::cls::ServerSocketConnectEvent, "Sbbo", {"type", "bubbles", "cancelable", "socket"}},
    {p::cls::DatagramSocketDataEvent,
     "SbbSiSio",
     {"type", "bubbles", "cancelable", "srcAddress", "srcPort", "dstAddress", "dstPort", "data"}},
    {p::cls::DNSResolverEvent, "SbbSo", {"type", "bubbles", "cancelable", "host", "resourceRecords"}},
    {p::cls::AccelerometerEvent,
     "Sbbnnnn",
     {"type", "bubbles", "cancelable", "timestamp", "accelerationX", "accelerationY", "accelerationZ"}},
    {p::cls::GeolocationEvent,
     "Sbbnnnnnnnn",
     {"type", "bubbles", "cancelable", "latitude", "longitude", "altitude", "horizontalAccuracy",
      "verticalAccuracy", "speed", "heading", "timestamp:int"}},
    {p::cls::StageOrientationEvent,
     "SbbSS",
     {"type", "bubbles", "cancelable", "beforeOrientation", "afterOrientation"}},
    {p::cls::FileListEvent, "Sbbo", {"type", "bubbles", "cancelable", "files"}},
    {p::cls::InvokeEvent,
     "SbbooS",
     {"type", "bubbles", "cancelable", "currentDirectory", "arguments", "reason"}},
    {p::cls::InvokeEvent, "Sbboo", {"type", "bubbles", "cancelable", "currentDirectory", "arguments"}},
    {p::cls::SQLUpdateEvent, "Sbbsn", {"type", "bubbles", "cancelable", "table", "rowID"}},
    {p::cls::SQLEvent, "Sbb", {"type", "bubbles", "cancelable"}},
    {p::cls::SQLErrorEvent, "sbb", {"type", "bubbles", "cancelable"}},
};

// Adds short makers for plain objects, arrays and byte arrays to the event body cases, so that the
// tests can check identity and sharing as well as printed fields.
class StatusEventBodiesTest : public test::EventBodyCasesTest {
 protected:
  // The new object is pinned because the tests keep it in local pointers across later allocations.
  ScriptObject* object() {
    return pin(static_cast<ScriptObject*>(atomPtr(top->objectClass()->construct(0, nullptr))));
  }
  ArrayObject* array() { return pin(top->arrayClass()->newArray(0)); }
  // Writing at the index equal to the length appends: on an empty array the value goes to index 0
  // and the length becomes 1.
  void push(ArrayObject* list, Atom value) { list->setUintProperty(list->getLength(), value); }
  ScriptObject* byteArray() { return make(p::cls::ByteArray); }
  // A table of texts: each event's toString.
  void checkTexts(const std::vector<std::pair<ScriptObject*, std::string>>& cases) {
    // The comparison is of whole strings, so the order of fields, the quotes and the spacing are
    // all part of what is checked.
    for (const auto& [event, expected] : cases) EXPECT_EQ(shown(event), expected);
  }
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // These nulls carry a pointer type, which a bare nullptr argument to the make template would
  // not. They also tell an explicit null from an omitted argument, which takes the parameter's
  // default.
  ScriptObject* none = nullptr;
  String* noText = nullptr;
  // The address lies inside a word array and no ScriptPlayer is constructed here, so treat it as a
  // token for RunningCode and do not use it as a working player.
  player::ScriptPlayer* movie = reinterpret_cast<player::ScriptPlayer*>(&movieWords[1]);
};

TEST_F(StatusEventBodiesTest, EveryBuilderSignatureConstructsItsClassInParameterOrder) {
  // The table is checked in one pass, so an event with a new builder signature needs a row there
  // and no test of its own.
  run([&] { checkBuilders(kStatusBuilders); });
}

TEST_F(StatusEventBodiesTest, DeviceAndActivityEvents) {
  run([&] {
    ScriptObject* still = make(p::cls::AccelerometerEvent, str("update"));
    EXPECT_EQ(fields(still, {"timestamp", "accelerationX", "accelerationY", "accelerationZ"}),
              "timestamp=0 accelerationX=0 accelerationY=0 accelerationZ=0")
        << "the parameter defaults, not NaN";
    // The values 5, 1, 2 and 3 differ from one another, so two swapped parameters would change the
    // printed text.
    ScriptObject* moved = make(p::cls::AccelerometerEvent, str("update"), false, false, 5.0, 1.0, 2.0, 3.0);
    ScriptObject* located =
        make(p::cls::GeolocationEvent, str("update"), false, true, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0);
    // Comparing texts covers the type, the flags and the numbers at once, as both classes print
    // them in toString.
    for (ScriptObject* sample : {moved, located}) EXPECT_EQ(shown(cloneOf(sample)), shown(sample));
    // The fourth argument fills fullScreen. The inherited activating has no argument here and
    // starts false.
    ScriptObject* full = make(p::cls::FullScreenEvent, str("fullScreen"), false, false, true);
    EXPECT_EQ(fields(full, {"fullScreen", "activating"}), "fullScreen=true activating=false");
    set(full, "activating", kTrueAtom);
    // The original's activating was just set to true, yet the copy has false: this clone carries
    // fullScreen over but not the inherited value.
    EXPECT_EQ(fields(cloneOf(full), {"fullScreen", "activating"}), "fullScreen=true activating=false");
    ScriptObject* activity = make(p::cls::ActivityEvent, str("activity"), true, false, true);
    // Traits are compared by identity, which pins the exact class of the copy. A subclass or base
    // with the same fields would fail.
    EXPECT_EQ(cloneOf(activity)->traits(), instanceTraits(p::cls::ActivityEvent));
    EXPECT_EQ(get(cloneOf(activity), "activating"), kTrueAtom);
    ScriptObject* turned = make(p::cls::StageOrientationEvent, str("orientationChange"), false, true,
                                str("default"), str("rotatedLeft"));
    // The two bounds have no constructor argument here, so they read null in the copy while the
    // orientations carry over.
    EXPECT_EQ(
        fields(cloneOf(turned), {"beforeOrientation", "afterOrientation", "beforeBounds", "afterBounds"}),
        "beforeOrientation=default afterOrientation=rotatedLeft beforeBounds=null afterBounds=null");
    ScriptObject* after = make(p::cls::Rectangle, 1.0, 2.0, 3.0, 4.0);
    // The bounds before the change are an explicit null, so the copy and the text below also cover
    // one null and one real Rectangle.
    ScriptObject* bounds = make(p::cls::NativeWindowBoundsEvent, str("resize"), false, false, none, after);
    // The clone must be made before the Rectangle changes. Made afterwards, it would show 9 even
    // if it had copied the Rectangle.
    ScriptObject* boundsCopy = cloneOf(bounds);
    set(after, "x", core->intToAtom(9));
    EXPECT_EQ(textOf(get(static_cast<ScriptObject*>(atomPtr(get(boundsCopy, "afterBounds"))), "x")), "9")
        << "the copy shares the Rectangle";
    ScriptObject* maximized = make(p::cls::NativeWindowDisplayStateEvent, str("displayStateChange"), true,
                                   false, str("normal"), str("maximized"));
    for (ScriptObject* window : {bounds, maximized}) EXPECT_EQ(shown(cloneOf(window)), shown(window));
    // With just a type given, bubbles defaults to true for this class, unlike the other window and
    // device events built here from a type alone.
    EXPECT_EQ(fields(make(p::cls::NativeWindowDisplayStateEvent, str("displayStateChange")),
                     {"bubbles", "cancelable", "beforeDisplayState", "afterDisplayState"}),
              "bubbles=true cancelable=false beforeDisplayState= afterDisplayState=");
    // The atom is compared with the core's own empty string, a stricter check than the blank that
    // the field text prints.
    EXPECT_EQ(get(make(p::cls::NativeWindowDisplayStateEvent, str("x")), "afterDisplayState"),
              core->emptyString()->asAtom());
    // The expected texts differ by class: some include eventPhase and some leave it out.
    // FullScreenEvent leaves out activating, which is true on this event by now. Strings are
    // quoted, but a null string prints as a bare null.
    checkTexts({
        {moved,
         "[AccelerometerEvent type=\"update\" bubbles=false cancelable=false timestamp=5 accelerationX=1 "
         "accelerationY=2 accelerationZ=3]"},
        {activity,
         "[ActivityEvent type=\"activity\" bubbles=true cancelable=false eventPhase=2 activating=true]"},
        {full,
         "[FullScreenEvent type=\"fullScreen\" bubbles=false cancelable=false eventPhase=2 fullScreen=true]"},
        {make(p::cls::GeolocationEvent, str("update")),
         "[GeolocationEvent type=\"update\" bubbles=false cancelable=false latitude=0 longitude=0 altitude=0 "
         "horizontalAccuracy=0 verticalAccuracy=0 speed=0 heading=0 timestamp=0]"},
        {turned,
         "[StageOrientationEvent type=\"orientationChange\" bubbles=false cancelable=true "
         "beforeOrientation=\"default\" afterOrientation=\"rotatedLeft\"]"},
        {make(p::cls::StageOrientationEvent, str("orientationChanging")),
         "[StageOrientationEvent type=\"orientationChanging\" bubbles=false cancelable=false "
         "beforeOrientation=null afterOrientation=null]"},
        {make(p::cls::NativeWindowBoundsEvent, str("resize")),
         "[NativeWindowBoundsEvent type=\"resize\" bubbles=false cancelable=false beforeBounds=null "
         "afterBounds=null]"},
        {make(p::cls::NativeWindowDisplayStateEvent, str("displayStateChange")),
         "[NativeWindowDisplayStateEvent type=\"displayStateChange\" bubbles=true cancelable=false "
         "beforeDisplayState=\"\" afterDisplayState=\"\"]"},
    });
  });
}

// Which clones read getters and which read slots: ActivityEvent's,
// IMEEvent's, SampleDataEvent's and DNSResolverEvent's read the getters a
// subclass overrides, ProgressEvent's the byte-count slots; each makes the
// class it names.
TEST_F(StatusEventBodiesTest, ClonesReadGettersOrSlotsAsTheirClassDoes) {
  run([&] {
    // The fixture's constructor takes the type alone and passes true for both flags, so the flags
    // in the copy also show that they were carried over from the original.
    ScriptObject* activity =
        pin(top->constructWithSignature(fixture("OverridingActivityEvent"), str("activity")));
    ScriptObject* activityCopy = cloneOf(activity);
    // The copy is a plain ActivityEvent, without the override. Its activating value is therefore a
    // stored one, received from the original during the clone.
    EXPECT_EQ(activityCopy->traits(), instanceTraits(p::cls::ActivityEvent));
    EXPECT_EQ(fields(activityCopy, {"bubbles", "cancelable", "activating"}),
              "bubbles=true cancelable=true activating=true");
    ScriptObject* progress =
        pin(top->constructWithSignature(fixture("OverridingProgressEvent"), str("progress")));
    // Reading 99 first proves that the override is in force. Without this the zeros in the copy
    // could just mean that the getter was not installed.
    EXPECT_EQ(textOf(get(progress, "bytesLoaded")), "99");
    ScriptObject* progressCopy = cloneOf(progress);
    EXPECT_EQ(progressCopy->traits(), instanceTraits(p::cls::ProgressEvent));
    // The slot still holds the constructor's 0, and the copy takes that in place of the 99 seen
    // from outside.
    EXPECT_EQ(fields(progressCopy, {"bytesLoaded", "bytesTotal"}), "bytesLoaded=0 bytesTotal=0");

    ScriptObject* ime =
        pin(top->constructWithSignature(fixture("OverridingImeEvent"), str("imeComposition")));
    set(ime, "imeClient", imeClient()->asAtom());
    ScriptObject* imeCopy = cloneOf(ime);
    EXPECT_EQ(imeCopy->traits(), instanceTraits(p::cls::IMEEvent));
    EXPECT_EQ(fields(imeCopy, {"imeClient"}), "imeClient=null") << "the getter, not the slot's client";
    // These two classes share one pattern: the fixture overrides a getter with a fixed value, and
    // the copy must store that value.
    const struct {
      const char* fixtureClass;
      uint32_t clonedClass;
      const char* field;
      const char* shown;
    } overridden[] = {
        {"OverridingSampleDataEvent", p::cls::SampleDataEvent, "position", "position=7"},
        {"OverridingDnsResolverEvent", p::cls::DNSResolverEvent, "host", "host=overridden"},
    };
    // The constructor assigns through the setters: the ignoring srcPort
    // setter leaves 0. The clone, a plain DatagramSocketDataEvent, reads the
    // getters.
    ScriptObject* datagram =
        pin(top->constructWithSignature(fixture("PortIgnoringDatagramEvent"), str("data")));
    // The port goes missing in the original, not in the clone: the constructor's 7 is dropped by
    // the setter, the getter then reads 0, and the copy receives that 0.
    ScriptObject* datagramCopy = cloneOf(datagram);
    EXPECT_EQ(datagramCopy->traits(), instanceTraits(p::cls::DatagramSocketDataEvent));
    for (ScriptObject* e : {datagram, datagramCopy})
      EXPECT_EQ(fields(e, {"srcAddress", "srcPort"}), "srcAddress=sender srcPort=0");
    // The class name is printed on a traits mismatch, since both rows run through the same lines.
    for (const auto& c : overridden) {
      ScriptObject* copy = cloneOf(pin(top->constructWithSignature(fixture(c.fixtureClass), str("e"))));
      EXPECT_EQ(copy->traits(), instanceTraits(c.clonedClass)) << c.fixtureClass;
      EXPECT_EQ(fields(copy, {c.field}), c.shown);
    }
  });
}

// ToInt32 of the time stamp: the stated cases, then random doubles against
// python3's exact modular conversion; a clone passes the stored int.
TEST_F(StatusEventBodiesTest, GeolocationTimeStampsWrapModuloTwoToThe32) {
  // Each line holds 16 hexadecimal digits for the bits of a double, one separator and the expected
  // int in decimal. The last argument matches the 200 lines required below.
  const auto lines = base::test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/int32_cases.py 138 200");
  // Without this check, a tool that failed to run would give an empty list and the random cases
  // would pass without testing anything.
  ASSERT_EQ(lines.size(), 200u);
  run([&] {
    // The time stamp is the last of the eight numbers, so the seven before it are held at zero.
    auto stamped = [&](double t) {
      return make(p::cls::GeolocationEvent, str("update"), false, false, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                  t);
    };
    // Fractions are cut toward zero, so -1.9 gives -1 and not -2. 4294967297 is 2 to the 32nd plus
    // 1 and wraps to 1. NaN becomes 0.
    const std::pair<double, const char*> stated[] = {
        {1.9, "1"}, {-1.9, "-1"}, {4294967297.0, "1"}, {kNaN, "0"}};
    for (const auto& [t, expected] : stated) {
      ScriptObject* e = stamped(t);
      EXPECT_EQ(textOf(get(e, "timestamp")), expected) << t;
      EXPECT_EQ(textOf(get(cloneOf(e), "timestamp")), expected) << t;
    }
    for (const std::string& line : lines) {
      // The double is rebuilt from its bits, so both sides convert exactly the same value, with no
      // rounding from a decimal text.
      const double t = std::bit_cast<double>(std::stoull(line.substr(0, 16), nullptr, 16));
      // Position 16 is the separator, so the expected number starts at 17.
      EXPECT_EQ(textOf(get(stamped(t), "timestamp")), line.substr(17)) << line;
    }
    // Conversion is not limited to the constructor: a later assignment of 3.7 is also cut to 3.
    ScriptObject* e = stamped(0);
    set(e, "timestamp", core->doubleToAtom(3.7));
    EXPECT_EQ(textOf(get(e, "timestamp")), "3") << "the variable is an int";
  });
}

TEST_F(StatusEventBodiesTest, StatusProgressAndSocketEventsShareWhatTheyAreGiven) {
  run([&] {
    ScriptObject* info = object();
    ScriptObject* net = make(p::cls::NetStatusEvent, str("netStatus"), false, false, info);
    // The copy is taken before the info object gets its code, so finding the code through the copy
    // proves that both events hold one object.
    ScriptObject* netCopy = cloneOf(net);
    set(info, "code", str("NetConnection.Connect.Success")->asAtom());
    EXPECT_EQ(get(netCopy, "info"), info->asAtom());
    EXPECT_EQ(textOf(get(static_cast<ScriptObject*>(atomPtr(get(netCopy, "info"))), "code")),
              "NetConnection.Connect.Success");
    ArrayObject* changes = array();
    ScriptObject* sync =
        make(p::cls::SyncEvent, str("sync"), false, false, static_cast<ScriptObject*>(changes));
    ScriptObject* syncCopy = cloneOf(sync);
    // The array grows after the clone. The identity check that follows shows the copy holding this
    // very array, so the new entry is visible there too.
    push(changes, str("x")->asAtom());
    EXPECT_EQ(get(syncCopy, "changeList"), changes->asAtom());
    ScriptObject* bytes = byteArray();
    // 2.5 has a fraction, so a position narrowed to an integer on its way through the clone would
    // be noticed.
    ScriptObject* sample = make(p::cls::SampleDataEvent, str("sampleData"), false, false, 2.5, bytes);
    EXPECT_EQ(fields(cloneOf(sample), {"position"}), "position=2.5");
    EXPECT_EQ(get(cloneOf(sample), "data"), bytes->asAtom());
    // The bitmap is an explicit null and the vector is left out, so the byte array must land in
    // its own parameter between them.
    ScriptObject* shader = make(p::cls::ShaderEvent, str("complete"), false, false, none, bytes);
    EXPECT_EQ(get(cloneOf(shader), "byteArray"), bytes->asAtom());
    ScriptObject* progress = make(p::cls::ProgressEvent, str("progress"));
    set(progress, "bytesLoaded", core->doubleToAtom(-0.5));
    // Negative and fractional byte counts are kept as they are: the slot is a double, and neither
    // the assignment nor the clone clamps or rounds it.
    EXPECT_EQ(fields(cloneOf(progress), {"bytesLoaded", "bytesTotal"}), "bytesLoaded=-0.5 bytesTotal=0");
    ArrayObject* records = array();
    ScriptObject* dns = make(p::cls::DNSResolverEvent, str("lookup"), false, false, str("h"),
                             static_cast<ScriptObject*>(records));
    // The record is added after the event was built and still appears in the text below as
    // resourceRecords=r, so the constructor keeps the array it is given.
    push(records, str("r")->asAtom());
    EXPECT_EQ(get(cloneOf(dns), "resourceRecords"), records->asAtom());
    ScriptObject* timer = make(p::cls::TimerEvent, str("timer"));
    EXPECT_EQ(cloneOf(timer)->traits(), instanceTraits(p::cls::TimerEvent));
    // 70000 is above 65535, the largest port number, and is stored unchanged: the event does no
    // range check. The explicit null source address stays null, while the omitted destination
    // address takes its empty default.
    ScriptObject* datagram =
        make(p::cls::DatagramSocketDataEvent, str("data"), false, false, noText, int32_t(70000));
    EXPECT_EQ(fields(datagram, {"srcAddress", "srcPort", "dstAddress", "dstPort", "data"}),
              "srcAddress=null srcPort=70000 dstAddress= dstPort=0 data=null");
    // The eight arguments are distinct for both addresses and both ports, so an exchange of source
    // and destination in the clone would change its text.
    ScriptObject* received = make(p::cls::DatagramSocketDataEvent, str("data"), true, false, str("10.0.0.1"),
                                  int32_t(53), str("10.0.0.2"), int32_t(5353), bytes);
    ScriptObject* receivedCopy = cloneOf(received);
    EXPECT_EQ(shown(receivedCopy), shown(received));
    // The text does not tell two byte arrays with equal contents apart, so identity is checked
    // separately.
    EXPECT_EQ(get(receivedCopy, "data"), bytes->asAtom());
    // Two of these texts are easy to take for mistakes: NetFilterEvent prints itself as
    // NetTransformEvent, and the socket and DNS events print no eventPhase. A null code prints as
    // null without quotes, while the default prints as an empty quoted string.
    checkTexts({
        {make(p::cls::StatusEvent, str("status")),
         "[StatusEvent type=\"status\" bubbles=false cancelable=false eventPhase=2 code=\"\" level=\"\"]"},
        {make(p::cls::StatusEvent, str("status"), false, false, noText, str("error")),
         "[StatusEvent type=\"status\" bubbles=false cancelable=false eventPhase=2 code=null "
         "level=\"error\"]"},
        {make(p::cls::NetStatusEvent, str("netStatus")),
         "[NetStatusEvent type=\"netStatus\" bubbles=false cancelable=false eventPhase=2 info=null]"},
        {timer, "[TimerEvent type=\"timer\" bubbles=false cancelable=false eventPhase=2]"},
        {make(p::cls::SyncEvent, str("sync")),
         "[SyncEvent type=\"sync\" bubbles=false cancelable=false eventPhase=2 changeList=null]"},
        {make(p::cls::NetFilterEvent, str("f")),
         "[NetTransformEvent type=\"f\" bubbles=false cancelable=false eventPhase=2 header=null data=null]"},
        {make(p::cls::ProgressEvent, str("progress")),
         "[ProgressEvent type=\"progress\" bubbles=false cancelable=false eventPhase=2 bytesLoaded=0 "
         "bytesTotal=0]"},
        {make(p::cls::OutputProgressEvent, str("outputProgress")),
         "[OutputProgressEvent type=\"outputProgress\" bubbles=false cancelable=false eventPhase=2 "
         "bytesPending=0 bytesTotal=0]"},
        {make(p::cls::SampleDataEvent, str("sampleData")),
         "[SampleDataEvent type=\"sampleData\" bubbles=false cancelable=false eventPhase=2 position=0 "
         "data=null]"},
        {make(p::cls::ShaderEvent, str("complete")),
         "[ShaderEvent type=\"complete\" bubbles=false cancelable=false eventPhase=2 bitmapData=null "
         "byteArray=null vector=null]"},
        {make(p::cls::DatagramSocketDataEvent, str("data")),
         "[DatagramSocketDataEvent type=\"data\" bubbles=false cancelable=false srcAddress=\"\" srcPort=0 "
         "dstAddress=\"\" dstPort=0 data=null]"},
        {make(p::cls::ServerSocketConnectEvent, str("connect")),
         "[ServerSocketConnectEvent type=\"connect\" bubbles=false cancelable=false socket=null]"},
        {dns,
         "[DNSResolverEvent type=\"lookup\" bubbles=false cancelable=false host=\"h\" resourceRecords=r]"},
    });
  });
  // NetFilterEvent's two buffers are typed variables: anything but a
  // ByteArray is refused by the coercion.
  inCore([&] {
    // The test assigns a plain Object to each buffer in turn. The first 15 characters compared are
    // exactly the error's class, its number and the colon, so the rest of the message is left
    // open.
    ScriptObject* filter = make(p::cls::NetFilterEvent, str("f"));
    for (const char* buffer : {"header", "data"})
      EXPECT_EQ(error([&] { set(filter, buffer, object()->asAtom()); }).substr(0, 15), "TypeError 1034:")
          << buffer;
  });
}

TEST_F(StatusEventBodiesTest, SqlInvocationAndFileEvents) {
  run([&] {
    // The arguments are the operation, the details, the message and the error number, as the
    // printed error further down shows.
    ScriptObject* error =
        pin(top->constructWithSignature(top->getClassById(p::cls::SQLError), str("execute"), str("bad table"),
                                        str("no such table"), int32_t(3115)));
    ScriptObject* failed = make(p::cls::SQLErrorEvent, str("error"), false, false, error);
    // The event was given no text of its own: the constructor reads both the message and the
    // number from the error object.
    EXPECT_EQ(fields(failed, {"text", "errorID"}), "text=no such table errorID=3115");
    set(failed, "text", str("changed")->asAtom());
    // The original's text was changed just before, which separates the two possible sources: a
    // clone that passed the text on would say "changed".
    ScriptObject* failedCopy = cloneOf(failed);
    EXPECT_EQ(get(failedCopy, "error"), error->asAtom());
    EXPECT_EQ(fields(failedCopy, {"text", "errorID"}), "text=no such table errorID=3115")
        << "the copy's text comes from the error again";
    // With no error object there is nothing to read from, so the constructor must leave an empty
    // text and the number 0 without touching the null.
    ScriptObject* bare = make(p::cls::SQLErrorEvent, str("error"));
    EXPECT_EQ(fields(bare, {"text", "errorID", "error"}), "text= errorID=0 error=null");
    // The identity check settles that the missing text is the core's empty string and not a null.
    EXPECT_EQ(get(bare, "text"), core->emptyString()->asAtom());
    // The table name defaults to null here, unlike the empty text of SQLErrorEvent above.
    EXPECT_EQ(fields(make(p::cls::SQLUpdateEvent, str("insert")), {"table", "rowID"}), "table=null rowID=0");
    ScriptObject* update = make(p::cls::SQLUpdateEvent, str("update"), false, false, str("days"), 42.0);
    EXPECT_EQ(fields(cloneOf(update), {"type", "table", "rowID"}), "type=update table=days rowID=42");

    // The reason is the one field here with a default other than null: an event built from a type
    // alone says "standard".
    ScriptObject* invoked = make(p::cls::InvokeEvent, str("invoke"));
    EXPECT_EQ(fields(invoked, {"currentDirectory", "arguments", "reason"}),
              "currentDirectory=null arguments=null reason=standard");
    ArrayObject* argv = array();
    // The reason differs from the default, so a clone that dropped it would show "standard" and
    // fail.
    ScriptObject* withArgs = make(p::cls::InvokeEvent, str("invoke"), false, false, none,
                                  static_cast<ScriptObject*>(argv), str("login"));
    ScriptObject* withArgsCopy = cloneOf(withArgs);
    // The argument is pushed after the clone, and both events see it because they hold the same
    // array.
    push(argv, str("-v")->asAtom());
    EXPECT_EQ(get(withArgsCopy, "arguments"), argv->asAtom());
    EXPECT_EQ(textOf(get(withArgsCopy, "reason")), "login");

    // A file list's clone is a FileListEvent with the same files, so a
    // re-dispatched list keeps them.
    ArrayObject* files = array();
    ScriptObject* listing =
        make(p::cls::FileListEvent, str("directoryListing"), true, false, static_cast<ScriptObject*>(files));
    ScriptObject* listingCopy = cloneOf(listing);
    EXPECT_EQ(listingCopy->traits(), instanceTraits(p::cls::FileListEvent));
    EXPECT_EQ(get(listingCopy, "files"), files->asAtom());
    // FileListEvent is built with bubbles true because false is the common default, which a clone
    // that forgot the flag could match by chance.
    EXPECT_EQ(get(listingCopy, "bubbles"), kTrueAtom);

    // SQLEvent, SQLUpdateEvent, InvokeEvent and FileListEvent print in the plain Event form, so
    // their own fields do not appear. This is why those fields are checked one by one above.
    checkTexts({
        {failed,
         "[SQLErrorEvent type=\"error\" bubbles=false cancelable=false error=SQLError: 'no such table', "
         "details:'bad table', operation:'execute']"},
        {make(p::cls::SQLEvent, str("open")),
         "[Event type=\"open\" bubbles=false cancelable=false eventPhase=2]"},
        {update, "[Event type=\"update\" bubbles=false cancelable=false eventPhase=2]"},
        {invoked, "[Event type=\"invoke\" bubbles=false cancelable=false eventPhase=2]"},
        {listing, "[Event type=\"directoryListing\" bubbles=true cancelable=false eventPhase=2]"},
        {make(p::cls::StorageVolumeChangeEvent, str("storageVolumeMount")),
         "[StorageVolumeChangeEvent type=\"storageVolumeMount\" bubbles=false cancelable=false "
         "rootDirectory=null storageVolume=null]"},
    });
    // The text of an SQLEvent names it as Event, so the class of its clone has to be checked
    // through the traits.
    EXPECT_EQ(cloneOf(make(p::cls::SQLEvent, str("open")))->traits(), instanceTraits(p::cls::SQLEvent));
  });
}

// The stack trace is copied at the first read: a new Array of the same
// frames, the same Array on later reads, later pushes invisible; values
// without one, and a thrown null or undefined, give null.
TEST_F(StatusEventBodiesTest, TheStackTraceIsCopiedOnceAtTheFirstRead) {
  run([&] {
    ArrayObject* frames = array();
    // The three frames are separate objects, so comparing them by index also catches a copy in the
    // wrong order.
    for (int i = 0; i < 3; ++i) push(frames, object()->asAtom());
    ScriptObject* thrown = object();
    set(thrown, "stackTrace", frames->asAtom());
    // AtomArgument passes the atom as it is. The thrown value may be of any script type, and the
    // cases below include an int, a Boolean, null and undefined.
    ScriptObject* e = make(p::cls::HTMLUncaughtScriptExceptionEvent, AtomArgument{thrown->asAtom()});
    EXPECT_EQ(fields(e, {"type", "bubbles", "cancelable"}),
              "type=uncaughtScriptException bubbles=false cancelable=true");
    // This first read makes the copy, so it must come before the push below. Read after the push,
    // the copy would hold four frames.
    const Atom first = get(e, "stackTrace");
    ASSERT_TRUE(atomIsObject(first));
    EXPECT_NE(first, frames->asAtom());
    auto* copy = static_cast<ArrayObject*>(atomPtr(first));
    ASSERT_EQ(copy->getLength(), 3u);
    // The array is new but its elements are the same objects: the copy is shallow.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(copy->getUintProperty(i), frames->getUintProperty(i));
    // The source array now has four frames and the cached copy three, which the later checks use
    // to tell the two apart.
    push(frames, object()->asAtom());
    EXPECT_EQ(get(e, "stackTrace"), first) << "the same copy";
    EXPECT_EQ(copy->getLength(), 3u) << "the later push is not seen";

    // Script may assign the property. The assigned array then replaces the cached copy, and a
    // later read does not go back to the thrown value.
    ArrayObject* replaced = array();
    set(e, "stackTrace", replaced->asAtom());
    EXPECT_EQ(get(e, "stackTrace"), replaced->asAtom());
    // The clone receives the thrown value but not the replaced stack trace. Its own first read
    // copies the source array afresh: three frames plus the later push give 4, where the
    // replacement would give 0.
    const Atom again = get(cloneOf(e), "stackTrace");
    EXPECT_EQ(static_cast<ArrayObject*>(atomPtr(again))->getLength(), 4u)
        << "the clone copies the thrown value's";

    // The plain object covers an object without a stackTrace property. The others are primitives,
    // null and undefined, where looking up a property must be avoided or come to nothing.
    for (Atom value : {core->intToAtom(3), str("s")->asAtom(), kTrueAtom, object()->asAtom(), kNullObjectAtom,
                       kUndefinedAtom}) {
      ScriptObject* plain = make(p::cls::HTMLUncaughtScriptExceptionEvent, AtomArgument{value});
      EXPECT_EQ(get(plain, "stackTrace"), kNullObjectAtom) << textOf(value);
      // The exception value keeps its exact atom, so undefined is not turned into null even though
      // the stack trace is null for both.
      EXPECT_EQ(get(plain, "exceptionValue"), value);
    }
    EXPECT_EQ(shown(e),
              "[Event type=\"uncaughtScriptException\" bubbles=false cancelable=true eventPhase=2]");
  });
  inCore([&] {
    ScriptObject* thrown = object();
    set(thrown, "stackTrace", core->intToAtom(5));
    // Here the error comes from the construction itself, before stackTrace is read: a stackTrace
    // of 5 cannot be coerced to an Array. A value without the property is accepted, but one with
    // the wrong type is not.
    EXPECT_EQ(error([&] { make(p::cls::HTMLUncaughtScriptExceptionEvent, AtomArgument{thrown->asAtom()}); }),
              "TypeError 1034: 1034:5");
  });
}

// The builders' course from their letters: an event of the class reaches
// the listener with the values given.
TEST_F(StatusEventBodiesTest, BuildersDeliverTheRealClassesToListeners) {
  run([&] {
    // This scope object sets the running movie, security context and domain for the dispatches,
    // and must outlive them, so it is declared first in the block.
    test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
    auto* d = static_cast<EventDispatcherObject*>(make(p::cls::EventDispatcher));
    std::vector<std::string> heard;
    ScriptObject* hear = listener([&](EventObject* e) { heard.push_back(shown(e)); });
    // Seven types serve eight dispatches, because AccelerometerEvent and GeolocationEvent both use
    // "update".
    for (const char* type :
         {"status", "netStatus", "sync", "update", "orientationChange", "progress", "outputProgress"})
      ASSERT_TRUE(d->addEventListener(str(type), hear->asAtom(), false, 0, false));
    ScriptObject* info = object();
    ArrayObject* changes = array();
    push(changes, str("day")->asAtom());
    // The two s letters take C strings, which the builder turns into script strings, while the
    // type's S takes a String that already exists.
    d->dispatchNativeEvent<"Sbbss">(p::cls::StatusEvent, str("status"), false, false, "Camera.Muted",
                                    "status");
    d->dispatchNativeEvent<"Sbbo">(p::cls::NetStatusEvent, str("netStatus"), false, false, info);
    // The array is cast to its base pointer to match the o letter, which takes a general script
    // object.
    d->dispatchNativeEvent<"Sbbo">(p::cls::SyncEvent, str("sync"), false, false,
                                   static_cast<ScriptObject*>(changes));
    d->dispatchNativeEvent<"Sbbnnnn">(p::cls::AccelerometerEvent, str("update"), false, false, 7.0, 0.5, 0.0,
                                      -9.8);
    // The last value is 2 to the 32nd plus 5. The builder passes it as a double, and the
    // constructor's conversion to int leaves the 5 expected below.
    d->dispatchNativeEvent<"Sbbnnnnnnnn">(p::cls::GeolocationEvent, str("update"), false, false, 35.7, 51.4,
                                          1200.0, 5.0, 10.0, 0.0, 90.0, 4294967301.0);
    d->dispatchNativeEvent<"SbbSS">(p::cls::StageOrientationEvent, str("orientationChange"), false, false,
                                    str("default"), str("upsideDown"));
    d->dispatchNativeEvent<"Sbbnn">(p::cls::ProgressEvent, str("progress"), false, false, 10.0, 100.0);
    d->dispatchNativeEvent<"Sbbnn">(p::cls::OutputProgressEvent, str("outputProgress"), false, false, 3.0,
                                    8.0);
    // The list is compared as a whole, so a missing, repeated or reordered event fails as well as
    // a wrong field. The phase 2 in these texts is the target phase.
    EXPECT_EQ(
        heard,
        (std::vector<std::string>{
            "[StatusEvent type=\"status\" bubbles=false cancelable=false eventPhase=2 code=\"Camera.Muted\" "
            "level=\"status\"]",
            "[NetStatusEvent type=\"netStatus\" bubbles=false cancelable=false eventPhase=2 info=[object "
            "Object]]",
            "[SyncEvent type=\"sync\" bubbles=false cancelable=false eventPhase=2 changeList=day]",
            "[AccelerometerEvent type=\"update\" bubbles=false cancelable=false timestamp=7 "
            "accelerationX=0.5 accelerationY=0 accelerationZ=-9.8]",
            "[GeolocationEvent type=\"update\" bubbles=false cancelable=false latitude=35.7 longitude=51.4 "
            "altitude=1200 horizontalAccuracy=5 verticalAccuracy=10 speed=0 heading=90 timestamp=5]",
            "[StageOrientationEvent type=\"orientationChange\" bubbles=false cancelable=false "
            "beforeOrientation=\"default\" afterOrientation=\"upsideDown\"]",
            "[ProgressEvent type=\"progress\" bubbles=false cancelable=false eventPhase=2 bytesLoaded=10 "
            "bytesTotal=100]",
            "[OutputProgressEvent type=\"outputProgress\" bubbles=false cancelable=false eventPhase=2 "
            "bytesPending=3 bytesTotal=8]"}));
    // Each dispatched type had a listener, so no event may have gone on to the report for
    // unhandled ones.
    EXPECT_EQ(operations.offers, 0) << "nothing was reported";
  });
}

// Nobody listens for a net-status event at level "error": its dispatch
// prints the 2044 line with the info object's code.
TEST_F(StatusEventBodiesTest, AnUnheardNetStatusErrorGivesTheUnhandledLine) {
  // The trace text accumulates, so its length before the test is needed to cut out what these two
  // dispatches add.
  const std::string before = traced();
  run([&] {
    test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
    auto* d = static_cast<EventDispatcherObject*>(make(p::cls::EventDispatcher));
    // Both levels run with the same code and no listener. The "status" round must print nothing,
    // which the single expected line at the end confirms.
    for (const char* level : {"status", "error"}) {
      ScriptObject* info = object();
      set(info, "level", str(level)->asAtom());
      set(info, "code", str("NetConnection.Connect.Failed")->asAtom());
      ScriptObject* e = make(p::cls::NetStatusEvent, str("netStatus"), false, false, info);
      // The dispatch returns true in both rounds: printing the unhandled line does not count as
      // cancelling the event.
      EXPECT_EQ(top->callMethodWithSignature(d->asAtom(), "dispatchEvent", e), kTrueAtom);
    }
  });
  // The comparison takes in the whole added text, so a second line or a line for the "status"
  // level would fail it.
  EXPECT_EQ(traced().substr(before.size()),
            "2044:NetStatusEvent level=error, code=NetConnection.Connect.Failed\n");
}

}  // namespace
}  // namespace velmora
