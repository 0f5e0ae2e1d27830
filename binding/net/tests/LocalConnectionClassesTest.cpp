// The local connection's native types on a player core: what a new
// instance holds, and what its destruction by a collection lets go (its
// pending records, its shared record's object pointer, the record itself
// only once nobody else counts it).
#include "binding/net/LocalConnectionClasses.h"

#include <gtest/gtest.h>

#include "binding/events/tests/EventFixture.h"
#include "library/player/playerAbc/net/LocalConnection.h"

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

}  // namespace
}  // namespace velmora
