// Remote shared objects on a scripted connection: the use, change, remove
// and release messages byte by byte, the server's events (reject with the
// old value, success after a second change, the delete lifecycle, events
// before the use success, clear), the send interval, and hostile lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "classic/sharedobjects/ConnectionSharedObjects.h"
#include "classic/sharedobjects/SharedObjectConnection.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "classic/sharedobjects/tests/SharedObjectFixture.h"

namespace classic::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A connection that records instead of transmitting: messages, registrations, statuses and calls
// land in vectors that the tests read, while the clock and the encoding are plain members a test
// assigns. Nothing answers by itself; a test builds each server reply and hands it to deliver.
struct ScriptedConnection : SharedObjectConnection {
  bool connected() override { return true; }
  std::string uri() override { return "rtmp://media.example.com/app"; }
  double clock() override { return now; }
  int32_t objectEncoding() override { return encoding; }
  // Copies the bytes, so a test can compare them after the sender's buffer is gone. The unnamed
  // last argument is not recorded.
  void sendMessage(uint8_t type, const uint8_t* bytes, size_t length, double) override {
    sent.push_back({type, Bytes(bytes, bytes + length)});
  }
  void registerSharedObject(SharedObject* o) override { registered.push_back(o); }
  void unregisterSharedObject(SharedObject* o) override { std::erase(registered, o); }
  void reportStatus(std::string_view code, std::string_view) override { statuses.emplace_back(code); }
  void dispatchCall(ScriptObject*, const uint8_t* bytes, size_t length, int32_t) override {
    calls.emplace_back(bytes, bytes + length);
  }
  // Moves only when a test assigns it, which makes the interval test exact to one unit.
  double now = 0;
  // 0 gives messages of type 19; 3 gives type 16 with a zero byte in front.
  int32_t encoding = 0;
  std::vector<std::pair<uint8_t, Bytes>> sent;
  std::vector<SharedObject*> registered;
  std::vector<std::string> statuses;
  std::vector<Bytes> calls;
};

// High byte first: 0x0102 becomes 01 02. The cast keeps 16 bits, so a text longer than 65535 bytes
// would get a wrong length.
void putU16(Bytes& b, size_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// Shifts of 24, 16, 8 and 0 give the high byte first: 1000 is 0x3E8 and becomes 00 00 03 E8. The
// counter must be signed, since the loop ends when it reaches -8.
void putU32(Bytes& b, size_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
// A two-byte length and then the bytes, with no terminator: "room" becomes 00 04 and its four
// letters.
void putText(Bytes& b, std::string_view t) {
  putU16(b, t.size());
  b.insert(b.end(), t.begin(), t.end());
}
// The fixed start of a message: the name, then three 32-bit fields with the flags in the middle.
// For "room" that is 2 + 4 + 12 = 18 bytes, and the events follow directly.
Bytes header(std::string_view name, uint32_t flags) {
  Bytes b;
  putText(b, name);
  putU32(b, 0);
  putU32(b, flags);
  putU32(b, 0);
  return b;
}
// One type byte, a 32-bit payload length and the payload, so an event without payload still takes
// five bytes. Calls on the same buffer put several events into one message, in call order.
void event(Bytes& b, uint8_t type, const Bytes& payload) {
  b.push_back(type);
  putU32(b, payload.size());
  b.insert(b.end(), payload.begin(), payload.end());
}
Bytes numberValue(std::string_view name, double d) {
  Bytes b;
  putText(b, name);
  b.push_back(0);
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int s = 56; s >= 0; s -= 8) b.push_back(uint8_t(bits >> s));
  return b;
}
// The names stand back to back without a count, so a reader finds the end of the list only from
// the length of the event around it.
Bytes nameList(std::initializer_list<std::string_view> list) {
  Bytes b;
  for (std::string_view n : list) putText(b, n);
  return b;
}

// Adds the scripted connection and a record of onSync lists to the base fixture. A test usually
// takes an object from connected, edits it through change, feeds server bytes in through deliver
// and reads what the script heard with lastSync.
class SharedObjectRemoteTest : public SharedObjectTest {
 protected:
  void SetUp() override {
    SharedObjectTest::SetUp();
    // The vector is static and outlives a test, so pointers left by an earlier one must not show
    // up in lastSync.
    syncLists.clear();
  }
  // The order matters: the counts taken by the onSync handler are given back and the objects
  // closed while the base fixture and the connection member still exist; the base goes last.
  void TearDown() override {
    for (ScriptObject* list : syncLists) gc::rcDecrement(list);
    syncLists.clear();
    store->closeAll();
    SharedObjectTest::TearDown();
  }
  // A remote object (persistent on the server, flags 2) connected and
  // past its use success; its messages so far forgotten.
  SharedObject* connected(const char* soName = "room") {
    SharedObjectRequest request;
    request.name = soName;
    request.serverUri = "rtmp://media.example.com/app";
    request.storedOnDevice = false;
    const auto path =
        buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
    SharedObject* so = make(soName, *path, kPersistentOnServer);
    so->setServerUri("rtmp://media.example.com/app");
    listen(so);
    so->connect(&connection, nullptr);
    Bytes message = header(soName, kPersistentOnServer);
    // Event 11 is the use success. Until it arrives the object skips other events and counts its
    // use message as unacknowledged, which would hold back every change a test tries to send.
    event(message, 11, {});
    deliver(message);
    // Both records start empty, so sent.size() counts from zero and lastSync cannot return the
    // empty list that the use success produced.
    connection.sent.clear();
    syncLists.clear();
    return so;
  }
  // The script's onSync keeps each list, counted and in the rooted list.
  void listen(SharedObject* so) {
    set(so->scriptObject(), "onSync", value(native([](ScriptObject*, void* record) {
          // The lambda captures nothing, which is why the lists go into a static vector and not
          // into a member reached through the fixture.
          auto* info = static_cast<NativeCallInfo*>(record);
          ScriptObject* list = objectOfAtom(info->args[0]);
          // This count keeps the list alive after the handler returns; TearDown gives it back.
          gc::rcIncrement(list);
          syncLists.push_back(handlerKept->keep(list));
        })));
  }
  // Goes in through the store, so finding the object by name, flags and message type is tested
  // along with reading the events.
  void deliver(const Bytes& message, uint8_t type = 19) {
    store->dispatchMessage(type, message.data(), message.size(), &connection);
  }
  // "code name oldValue" of each entry of the last onSync list.
  std::vector<std::string> lastSync() {
    std::vector<std::string> out;
    // Gives the same empty result when no list has come and when the last list was empty; a test
    // that needs the difference looks at syncLists itself.
    if (syncLists.empty()) return out;
    ScriptObject* list = syncLists.back();
    for (int32_t i = 0; i < list->getLength(); ++i) {
      ScriptAtom entry;
      list->getElement(i, entry);
      ScriptObject* e = objectOfAtom(entry);
      std::string line = text(get(e, "code"));
      // The optional fields are added only where the entry has them: a rejected "a" that held 1
      // reads "reject a 1", a clear reads just "clear".
      if (e->findVariable(name("name"))) line += " " + text(get(e, "name"));
      if (e->findVariable(name("oldValue"))) line += " " + text(get(e, "oldValue"));
      out.push_back(line);
    }
    return out;
  }
  void change(SharedObject* so, const char* property, const ScriptAtom& v) {
    set(data(so), property, v);
    // Storing the value does not queue it; this mark does. Tests that want a property present but
    // not waiting to be sent call set alone.
    SharedObject::markDirty(data(so), name(property));
  }

  ScriptedConnection connection;
  static inline std::vector<ScriptObject*> syncLists;
};

TEST_F(SharedObjectRemoteTest, TheUseMessageNamesTheObjectAndItsParameter) {
  SharedObjectRequest request;
  request.name = "room";
  request.serverUri = "rtmp://media.example.com/app";
  request.storedOnDevice = false;
  const auto path =
      buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
  // Two flags at once show that the whole flag word reaches the header, not just the persistence
  // bit.
  SharedObject* so = make("room", *path, kPersistentOnServer | kSecure);
  listen(so);
  const std::string parameter = "p=1";
  so->connect(&connection, &parameter);
  // The parameter is joined to the name with "?" in the use message alone; the later headers, from
  // the server and in the release, carry the plain "room".
  Bytes expected = header("room?p=1", kPersistentOnServer | kSecure);
  event(expected, 1, {});
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].first, 19);
  EXPECT_EQ(connection.sent[0].second, expected);
  EXPECT_TRUE(so->awaitingAck());
  EXPECT_TRUE(so->awaitingUseSuccess());
  EXPECT_EQ(connection.registered, std::vector<SharedObject*>{so});

  // Before the use success every other event is skipped.
  Bytes early = header("room", kPersistentOnServer | kSecure);
  // Name, flags and type are all right here, so nothing but the missing use success can keep x out
  // of the data.
  event(early, 4, numberValue("x", 1));
  deliver(early);
  EXPECT_EQ(data(so)->findVariable(name("x")), nullptr);
  Bytes use = header("room", kPersistentOnServer | kSecure);
  event(use, 11, {});
  deliver(use);
  EXPECT_FALSE(so->awaitingUseSuccess());
  EXPECT_FALSE(so->awaitingAck());
  ASSERT_EQ(syncLists.size(), 1u);  // onSync runs with an empty list
  EXPECT_TRUE(lastSync().empty());

  // An AMF3 peer: type 16 with a leading zero byte, both ways.
  connection.encoding = 3;
  connection.sent.clear();
  so->close(true);
  // The release is event 2 without payload. For this peer the zero byte goes in front of the name
  // and the rest of the message is laid out as before.
  Bytes release = {0};
  const Bytes releaseHeader = header("room", kPersistentOnServer | kSecure);
  release.insert(release.end(), releaseHeader.begin(), releaseHeader.end());
  event(release, 2, {});
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].first, 16);
  EXPECT_EQ(connection.sent[0].second, release);
  EXPECT_TRUE(connection.registered.empty());
  EXPECT_EQ(so->connection(), nullptr);
}

TEST_F(SharedObjectRemoteTest, ChangesAreSentOnceAndAServerChangeRejectsAnUnacknowledgedOne) {
  SharedObject* so = connected();
  change(so, "a", number(1));
  // The argument true sends at once, whatever the send interval says.
  so->sendChanges(true);
  Bytes expected = header("room", kPersistentOnServer);
  event(expected, 3, numberValue("a", 1));
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].second, expected);
  EXPECT_EQ(syncOf(data(so), "a"), kSyncSentUnacknowledged);
  EXPECT_TRUE(so->awaitingAck());
  // Changed while "a" is in flight: the message still waiting for its answer holds "b" back.
  change(so, "b", number(2));
  so->sendChanges(true);  // one message at a time
  EXPECT_EQ(connection.sent.size(), 1u);

  Bytes server = header("room", kPersistentOnServer);
  // The server changes "a" while the local 1 is unacknowledged, so the entry is a reject carrying
  // the lost value 1. Nothing was pending for "c", which therefore reads as a plain change.
  event(server, 4, numberValue("a", 5));
  event(server, 4, numberValue("c", 6));
  deliver(server);
  EXPECT_EQ(lastSync(), (std::vector<std::string>{"reject a 1", "change c"}));
  EXPECT_EQ(get(data(so), "a").numberValue(), 5);  // the server's value wins
  EXPECT_EQ(syncOf(data(so), "a"), 0);
  // A reject settles the outstanding message just as a success does, so the next send is free to
  // go.
  EXPECT_FALSE(so->awaitingAck());
}

TEST_F(SharedObjectRemoteTest, ASuccessAfterASecondChangeLeavesThePropertyToSendAgain) {
  SharedObject* so = connected();
  change(so, "a", number(1));
  change(so, "b", number(2));
  so->sendChanges(true);
  change(so, "a", number(3));  // state 3: sent and changed again
  EXPECT_EQ(syncOf(data(so), "a"), kSyncChangedLocally | kSyncSentUnacknowledged);
  Bytes success = header("room", kPersistentOnServer);
  // The success names both properties, but for "a" it confirms 1 and not the later 3. It clears
  // only the sent bit there and gives the script no entry; "b" is settled and reported.
  event(success, 5, nameList({"a", "b"}));
  deliver(success);
  EXPECT_EQ(lastSync(), std::vector<std::string>{"success b"});
  EXPECT_EQ(syncOf(data(so), "a"), kSyncChangedLocally);
  EXPECT_EQ(syncOf(data(so), "b"), 0);
  connection.sent.clear();
  so->sendChanges(true);
  Bytes again = header("room", kPersistentOnServer);
  // Only "a" goes out again, with its newer value; "b" has nothing left to send.
  event(again, 3, numberValue("a", 3));
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].second, again);
}

TEST_F(SharedObjectRemoteTest, ADeletionTravelsAsARemovalAndGoesWithItsSuccess) {
  SharedObject* so = connected();
  set(data(so), "gone", number(1));
  set(data(so), "empty", number(1));
  EXPECT_TRUE(SharedObject::deleteTrackedProperty(*store, data(so), name("gone")));
  ScriptAtom null;
  ScriptAtom::setNull(null);
  change(so, "empty", null);  // null data sends a remove, not a change
  so->sendChanges(true);
  Bytes expected = header("room", kPersistentOnServer);
  Bytes gone, empty;
  putText(gone, "gone");
  putText(empty, "empty");
  // Each removal is an event 10 of its own holding one name, not one event with a list.
  event(expected, 10, gone);
  event(expected, 10, empty);
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].second, expected);
  EXPECT_NE(data(so)->findVariable(name("gone")), nullptr);  // hidden until acknowledged

  Bytes success = header("room", kPersistentOnServer);
  // Only "gone" is confirmed. Its hidden record now goes for good, while "empty" stays for the
  // server's removal below.
  event(success, 5, nameList({"gone"}));
  deliver(success);
  EXPECT_EQ(lastSync(), std::vector<std::string>{"success gone"});
  EXPECT_EQ(data(so)->findVariable(name("gone")), nullptr);

  // A removal by the server, and a clear.
  Bytes removal = header("room", kPersistentOnServer);
  event(removal, 9, nameList({"empty"}));
  // The object has no such property, so this event adds no entry to the list.
  event(removal, 9, nameList({"never"}));
  deliver(removal);
  EXPECT_EQ(lastSync(), std::vector<std::string>{"delete empty"});
  set(data(so), "x", number(1));
  Bytes clear = header("room", kPersistentOnServer);
  // The clear has no payload and yields a single entry without a name, however many properties it
  // empties.
  event(clear, 8, {});
  deliver(clear);
  EXPECT_EQ(lastSync(), std::vector<std::string>{"clear"});
  EXPECT_EQ(data(so)->findVariable(name("x")), nullptr);
}

TEST_F(SharedObjectRemoteTest, AutomaticSendsWaitForTheSendInterval) {
  SharedObject* so = connected();
  so->setSendInterval(100);
  connection.now = 5000;
  change(so, "a", number(1));
  so->sendChanges(false);
  EXPECT_EQ(connection.sent.size(), 1u);
  // Each send needs its success before the next attempt; otherwise the unacknowledged message, not
  // the interval, would be what holds the change back.
  Bytes success = header("room", kPersistentOnServer);
  event(success, 5, nameList({"a"}));
  deliver(success);
  change(so, "a", number(2));
  // 5099 - 5000 = 99 is below the interval of 100 and waits; 5100 gives exactly 100 and sends, so
  // the limit itself counts as elapsed.
  connection.now = 5099;
  so->sendChanges(false);
  EXPECT_EQ(connection.sent.size(), 1u);
  connection.now = 5100;
  so->sendChanges(false);
  EXPECT_EQ(connection.sent.size(), 2u);
  deliver(success);
  change(so, "a", number(3));
  // No elapsed time reaches infinity, so automatic sends stop altogether, and a forced send still
  // goes out.
  so->setSendInterval(std::numeric_limits<double>::infinity());
  connection.now = 1e9;
  so->sendChanges(false);
  EXPECT_EQ(connection.sent.size(), 2u);
  so->sendChanges(true);
  EXPECT_EQ(connection.sent.size(), 3u);
}

TEST_F(SharedObjectRemoteTest, MessagesForOthersAndLyingLengthsAreIgnored) {
  SharedObject* so = connected();
  Bytes other = header("elsewhere", kPersistentOnServer);
  event(other, 4, numberValue("x", 1));
  deliver(other);
  // The name fits but the flags are 0 and not 2; an object is found only if its persistence agrees
  // as well.
  Bytes wrongPersistence = header("room", 0);
  event(wrongPersistence, 4, numberValue("x", 1));
  deliver(wrongPersistence);
  Bytes amf3 = header("room", kPersistentOnServer);
  event(amf3, 4, numberValue("x", 1));
  deliver(amf3, 16);  // no leading zero, and an AMF0 peer
  EXPECT_EQ(data(so)->findVariable(name("x")), nullptr);
  EXPECT_TRUE(syncLists.empty());

  // A length past the end ends the events; a value that lies about its
  // own length stays inside its event.
  Bytes lying = header("room", kPersistentOnServer);
  Bytes shortValue = numberValue("y", 2);
  // The 12 bytes shrink to 8, leaving four of the double's eight. event() writes the shortened
  // length, so the frame is consistent and the event for "z" begins where the reader expects it.
  shortValue.resize(shortValue.size() - 4);
  event(lying, 4, shortValue);
  event(lying, 4, numberValue("z", 3));
  // This event claims 1000 bytes and has one. Reading ends here, but what earlier events of the
  // message did is kept and reported.
  lying.push_back(4);
  putU32(lying, 1000);
  lying.push_back(0);
  deliver(lying);
  EXPECT_EQ(lastSync(), std::vector<std::string>{"change z"});
  EXPECT_EQ(get(data(so), "z").numberValue(), 3);
  Bytes cut = header("room", kPersistentOnServer);
  // Leaves 16 of the header's 18 bytes, so its last field is incomplete; delivery just has to
  // return.
  cut.resize(cut.size() - 2);
  deliver(cut);
}

TEST_F(SharedObjectRemoteTest, ServerCallsAndStatusReachTheConnectionAndTheScript) {
  SharedObject* so = connected();
  Bytes message = header("room", kPersistentOnServer);
  // An AMF0 string: marker 2, length 00 01 and the letter f. The connection gets the payload
  // unparsed through dispatchCall.
  event(message, 6, {2, 0, 1, 'f'});
  Bytes status;
  putText(status, "SharedObject.Custom");
  putText(status, "error");
  event(message, 7, status);
  deliver(message);
  ASSERT_EQ(connection.calls.size(), 1u);
  EXPECT_EQ(connection.calls[0], (Bytes{2, 0, 1, 'f'}));
  // No onStatus handler: the error goes to the connection.
  EXPECT_EQ(connection.statuses, std::vector<std::string>{"SharedObject.Custom"});
  // Without arguments there is nothing to encode, and not even an empty event is sent.
  so->sendCall(nullptr, 0);
  EXPECT_TRUE(connection.sent.empty());
  ScriptAtom args[] = {string("f"), number(1)};
  so->sendCall(args, 2);
  Bytes expected = header("room", kPersistentOnServer);
  // The arguments follow one another in AMF0 form: the string "f", then marker 0 and 1.0 as 3F F0
  // and six zeros. Calls use event 6 in both directions.
  Bytes payload = {2, 0, 1, 'f', 0, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0};
  event(expected, 6, payload);
  ASSERT_EQ(connection.sent.size(), 1u);
  EXPECT_EQ(connection.sent[0].second, expected);
}

// A handler that replaces the data in the middle of a message: the events
// after it apply to the new data.
TEST_F(SharedObjectRemoteTest, AHandlerMayReplaceTheDataMidMessage) {
  SharedObject* so = connected();
  // Static because the handler below is a lambda without captures.
  static SharedObject* target = nullptr;
  target = so;
  set(so->scriptObject(), "onStatus", value(native([](ScriptObject*, void*) { target->clearData(); })));
  set(data(so), "old", number(1));
  Bytes message = header("room", kPersistentOnServer);
  Bytes status;
  putText(status, "SharedObject.Custom");
  putText(status, "status");
  event(message, 7, status);
  // Read after the status handler has already replaced the data. Were the old data object still in
  // use, "fresh" would be written there and be missing from the current one.
  event(message, 4, numberValue("fresh", 2));
  deliver(message);
  EXPECT_EQ(data(so)->findVariable(name("old")), nullptr);
  EXPECT_EQ(get(data(so), "fresh").numberValue(), 2);
  EXPECT_EQ(lastSync(), std::vector<std::string>{"change fresh"});
}

// Random events behind a valid header: nothing crashes, every list is
// delivered, and the object stays usable.
TEST_F(SharedObjectRemoteTest, RandomEventsAreReadWithinTheirLengths) {
  SharedObject* so = connected();
  // A fixed seed repeats the same sequence from run to run, so a failure can be reproduced.
  std::mt19937 random(213);
  const uint8_t types[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 255};
  for (int round = 0; round < 300; ++round) {
    Bytes message = header("room", kPersistentOnServer);
    const int events = int(random() % 4);
    for (int e = 0; e < events; ++e) {
      Bytes payload;
      if (random() % 2)
        payload = numberValue(std::string(1, char('a' + random() % 3)), double(random() % 100));
      else payload = nameList({"a", "b"});
      // Ranges from 0 to one past the size, so after the min below empty, shortened and whole
      // payloads all occur.
      const size_t cut = random() % (payload.size() + 2);
      payload.resize(std::min(cut, payload.size()));
      for (uint8_t& b : payload)
        if (random() % 8 == 0) b = uint8_t(random());
      // The length is written after the cut and the overwritten bytes, so the frame is right and
      // only the content lies. The truncation below is what makes a frame claim more than there
      // is.
      event(message, types[random() % std::size(types)], payload);
    }
    // The header gives the message at least 18 bytes, so the modulus is never zero.
    if (random() % 5 == 0) message.resize(random() % message.size());
    if (random() % 7 == 0) message.push_back(uint8_t(random()));
    deliver(message);
    // Every tenth round changes and sends "a", so the random events also meet a property with a
    // local change or a send in flight.
    if (round % 10 == 0) {
      change(so, "a", number(round));
      so->sendChanges(true);
    }
  }
  EXPECT_NE(data(so), nullptr);
}

// The same exchange over a media connection's channel: the use message is
// queued on it, a server message delivered to it reaches the object in the
// service pass, and closing the connection turns in-flight changes back.
TEST_F(SharedObjectRemoteTest, MessagesTravelOverTheMediaConnectionsChannel) {
  net::ClosingTransportList closing;
  net::NetConnection media{closing};
  auto side = std::make_unique<ConnectionSharedObjects>(media, *store);
  SharedObjectRequest request;
  request.name = "room";
  request.serverUri = "rtmp://media.example.com/app";
  request.storedOnDevice = false;
  const auto path =
      buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
  SharedObject* so = make("room", *path, kPersistentOnServer);
  listen(so);
  so->connect(side.get(), nullptr);
  // Empties the channel until pull returns null. The unique_ptr owns each pulled message, so its
  // payload is copied out before it is freed.
  const auto pullAll = [&] {
    std::vector<std::pair<uint8_t, Bytes>> out;
    for (;;) {
      uint32_t streamId = 0, timestamp = 0;
      std::unique_ptr<net::TCMessage> m(
          net::NetMessageChannel::pull(&media.connectionChannel(), 2, &streamId, &timestamp));
      if (!m) return out;
      out.push_back({m->type(), Bytes(m->payload(), m->payload() + m->length())});
    }
  };
  Bytes use = header("room", kPersistentOnServer);
  event(use, 1, {});
  EXPECT_EQ(pullAll(), (std::vector<std::pair<uint8_t, Bytes>>{{19, use}}));

  Bytes server = header("room", kPersistentOnServer);
  event(server, 11, {});
  // In the same message as the use success: event 11 takes effect before this one is read, so the
  // score is not skipped.
  event(server, 4, numberValue("score", 9));
  media.connectionChannel().deliver(
      media.connectionChannel().makeMessage(19, server.data(), int32_t(server.size()), 0));
  media.processIncoming();
  EXPECT_EQ(lastSync(), std::vector<std::string>{"change score"});
  EXPECT_EQ(get(data(so), "score").numberValue(), 9);

  change(so, "score", number(10));
  so->sendChanges(true);
  Bytes request3 = header("room", kPersistentOnServer);
  event(request3, 3, numberValue("score", 10));
  EXPECT_EQ(pullAll(), (std::vector<std::pair<uint8_t, Bytes>>{{19, request3}}));
  // No answer to the score of 10 has come, so it is still marked as sent when the connection
  // closes and must become a local change again, ready to be sent later.
  media.close();
  EXPECT_EQ(so->connection(), nullptr);
  EXPECT_EQ(syncOf(data(so), "score"), kSyncChangedLocally);
  EXPECT_TRUE(so->unsentChanges());
  // Released while the media connection and the store it was built on both still exist.
  side.reset();
}

// A server's send message calls the object's own script function by the
// name it gives, never one of the shared object's reserved names.
TEST_F(SharedObjectRemoteTest, AServerCallReachesNoReservedName) {
  net::ClosingTransportList closing;
  net::NetConnection media{closing};
  auto side = std::make_unique<ConnectionSharedObjects>(media, *store);
  SharedObject* so = connected();
  static std::vector<double> heard;
  heard.clear();
  const auto recorder = [](ScriptObject*, void* record) {
    auto* info = static_cast<NativeCallInfo*>(record);
    // -1 stands for a call that arrived without an argument.
    heard.push_back(info->argc > 0 ? info->args[0].numberValue() : -1);
  };
  const char* names[] = {"greet", "close", "Flush", "onSync", "onStatus", "send", "data"};
  // For names spelled the same here and in the loop below, an empty record means that the call was
  // refused, not that the object lacked such a function.
  for (const char* name : names) set(so->scriptObject(), name, value(native(recorder)));
  syncLists.clear();
  const auto call = [&](std::string_view name, double argument) {
    // The name as an AMF0 string with marker 2, then one AMF0 number, as a server's send event
    // carries them.
    Bytes payload{2};
    putText(payload, name);
    payload.push_back(0);
    uint64_t bits;
    std::memcpy(&bits, &argument, 8);
    for (int s = 56; s >= 0; s -= 8) payload.push_back(uint8_t(bits >> s));
    side->dispatchCall(so->scriptObject(), payload.data(), payload.size(), 0);
  };
  // The control case: it shows that a payload built this way does reach a script function, without
  // which the silence for the reserved names would prove nothing.
  call("greet", 1);
  EXPECT_EQ(heard, std::vector<double>{1});
  for (const char* reserved : {"close", "flush", "onSync", "onStatus", "send", "data", "CONNECT"}) {
    heard.clear();
    call(reserved, 2);
    EXPECT_TRUE(heard.empty()) << reserved;
  }
  EXPECT_TRUE(syncLists.empty());
  side.reset();
}

}  // namespace
}  // namespace classic::test
