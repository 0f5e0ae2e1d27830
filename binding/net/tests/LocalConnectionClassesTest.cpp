// The local connection's native types on a player core: what a new
// instance holds, and what its destruction by a collection lets go (its
// pending records, its shared record's object pointer, the record itself
// only once nobody else counts it).
#include "binding/net/LocalConnectionClasses.h"

#include <gtest/gtest.h>

#include "binding/events/tests/EventFixture.h"
#include "binding/net/PlayerNetConnections.h"
#include "library/player/playerAbc/net/LocalConnection.h"
#include "net/media/local/tests/LocalConnectionTestSupport.h"

namespace velmora {
namespace {

namespace p = abc::player;

class LocalConnectionClassesTest : public test::EventTest {
 protected:
  ClassClosure* connectionClass() { return top->getClassById(p::cls::LocalConnection); }
  LocalConnectionObject* make() {
    ScriptObject* made = top->constructWithSignature(connectionClass());
    return dynamic_cast<LocalConnectionObject*>(made);
  }
};

TEST_F(LocalConnectionClassesTest, ANewInstanceHoldsItselfAndNothingElse) {
  ASSERT_NE(dynamic_cast<LocalConnectionClass*>(connectionClass()), nullptr);
  LocalConnectionObject* object = pin(make());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->selfReference(), object);
  EXPECT_EQ(object->pendingHead(), nullptr);
  EXPECT_FALSE(object->firstFlag());
  EXPECT_FALSE(object->secondFlag());
  EXPECT_EQ(top->getPublicProperty(connectionClass()->asAtom(), "isSupported"), kFalseAtom);
}

TEST_F(LocalConnectionClassesTest, ACollectedInstanceLeavesItsSharedRecordWithoutAnObject) {
  LocalConnectionSharedRecord* record = nullptr;
  {
    LocalConnectionObject* object = make();
    ASSERT_NE(object, nullptr);
    record = object->shareRecord();
    EXPECT_EQ(object->shareRecord(), record);
    LocalConnectionObject::releaseShared(record);
    net::UrlResolution url;
    url.resolve("http://www.site.com/a.swf", nullptr, false);
    object->appendPending(url);
    object->appendPending(url);
    ASSERT_NE(object->pendingHead(), nullptr);
    EXPECT_NE(object->pendingHead()->next, nullptr);
    EXPECT_EQ(record->object, object);
  }
  // Only its reference to itself holds it: a collection takes it.
  gc->collect(false);
  EXPECT_EQ(record->object, nullptr);
  EXPECT_EQ(record->count, 1);
  LocalConnectionObject::releaseShared(record);
}

// The player's tick polls its managers through its media connections; the
// reset destroys them, and with none attached nothing happens.
TEST(PlayerLocalConnectionsTest, TheTickPollsTheManagersAndTheResetDestroysThem) {
  net::testing::FakeTicks ticks;
  net::LocalConnectionSegments segments(ticks);
  net::testing::RecordingHost host;
  net::LocalConnectionManagers managers(segments, host, 501);
  PlayerNetConnections media;
  media.serviceLocalConnections();
  EXPECT_FALSE(media.hasPrimaryLocalConnections());
  media.setLocalConnections(&managers);
  int object = 0;
  std::unique_ptr<net::LocalConnection> listening =
      std::make_unique<net::testing::TestConnection>(&object, "_tick", 0);
  auto* raw = static_cast<net::testing::TestConnection*>(listening.get());
  ASSERT_TRUE(managers.manager(false, true)->connect(listening));
  EXPECT_TRUE(media.hasPrimaryLocalConnections());

  std::vector<int> statuses;
  net::PlatformLocalConnectionManager sender(host, segments, false, 501);
  sender.enqueue(
      std::make_unique<net::testing::TestItem>(net::testing::messageTo("_tick"), 3, 10, 0, &statuses));
  sender.poll();
  media.serviceLocalConnections();
  EXPECT_EQ(raw->received->size(), 1u);

  media.destroyLocalConnections();
  EXPECT_FALSE(media.hasPrimaryLocalConnections());
  EXPECT_EQ(sender.lookupReceiverKind("_tick", 0), 0);
  media.setLocalConnections(nullptr);
}

}  // namespace
}  // namespace velmora
