// The script NetConnection on the assembled player, over the real classic
// NetConnection natives and the player's connection list: a null connect
// reaches the core and its status comes back as a "netStatus" event, the
// peer's variables and natives answer the getters. The script NetGroup
// joins over such a connection once it has a peer-to-peer interface (a
// fake here): its commands reach the interface and its statuses come back
// as "netStatus" events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/net/NetConnectionClasses.h"
#include "binding/net/NetGroupClasses.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "net/media/connection/tests/PeerGroupFakes.h"
#include "player/core/CorePlayer.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace net_connection_script_play {
namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::sharedobjectplayfixtures;
using velmora::Atom;

std::vector<uint8_t> documentMovie() {
  mw::Movie m(10, {0, 2000, 0, 1000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.sharedobject.Document"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

TEST(NetConnectionScriptPlay, ANullConnectReportsItsSuccessAsANetStatusEvent) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom nc = s.construct("plumo.net.NetConnection");
    auto* object = static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(nc));
    ASSERT_NE(object->bridgedObject(), nullptr) << "the classic peer";
    const Atom events = s.construct("Array");
    s.set(s.document(), "events", events);
    s.call(nc, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
    EXPECT_EQ(s.text(s.get(nc, "connected")), "false");
    EXPECT_EQ(s.thrown([&] { s.get(nc, "usingTLS"); }).id, 2126);

    s.call(nc, "connect", {velmora::kNullObjectAtom});
    ASSERT_EQ(s.text(s.get(events, "length")), "1");
    const Atom info = s.get(s.get(events, "0"), "info");
    EXPECT_EQ(s.text(s.get(info, "code")), "NetConnection.Connect.Success");
    EXPECT_EQ(s.text(s.get(info, "level")), "status");
    EXPECT_EQ(s.text(s.get(nc, "connected")), "true");
    EXPECT_EQ(s.text(s.get(nc, "uri")), "null");
    EXPECT_EQ(s.text(s.get(nc, "protocol")), "rtmp");
    EXPECT_EQ(s.thrown([&] { s.set(nc, "objectEncoding", s.number(0)); }).id, 1074);
  }));
}

TEST(NetConnectionScriptPlay, AScriptGroupJoinsOverThePeerToPeerInterface) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  net::connectiontest::FakeGroupPeer peer;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom nc = s.construct("plumo.net.NetConnection");
    auto* connection = static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(nc));
    // Not connected yet: #2126; connected without an interface: #2129,
    // naming the specifier without its authorisations.
    EXPECT_EQ(s.thrown([&] { s.construct("plumo.net.NetGroup", {nc, s.string("G:0101")}); }).id, 2126);
    s.call(nc, "connect", {velmora::kNullObjectAtom});
    const auto refused = s.thrown([&] {
      s.construct("plumo.net.NetGroup", {nc, s.string("G:010100051770617373")});
    });
    EXPECT_EQ(refused.id, 2129);
    EXPECT_NE(refused.message.find("G:0101"), std::string::npos) << refused.message;
    EXPECT_EQ(refused.message.find("70617373"), std::string::npos) << "the password stays out";
    EXPECT_EQ(s.thrown([&] {
                 s.construct("plumo.net.NetGroup", {velmora::kNullObjectAtom, s.string("G:")});
               }).id,
              2007);

    connection->coreConnection()->setPeerGroupInterface(&peer);
    const Atom group = s.construct("plumo.net.NetGroup", {nc, s.string("G:0101")});
    auto* object = static_cast<velmora::NetGroupObject*>(velmora::atomPtr(group));
    ASSERT_NE(object->nativeGroup(), nullptr) << "the group the peer made";
    EXPECT_EQ(peer.log, std::vector<std::string>{"join G:0101"});
    const Atom events = s.construct("Array");
    s.set(s.document(), "events", events);
    s.call(group, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});

    // The compiled members reach the interface through the classic native.
    EXPECT_EQ(s.text(s.call(group, "post", {s.string("hello")})).size(), 64u) << "the message id";
    EXPECT_EQ(s.text(s.call(group, "sendToAllNeighbors", {s.string("hello")})), "sent");
    EXPECT_EQ(s.text(s.call(group, "sendToNearest", {s.string("hello"), s.string("ab")})), "no route");
    EXPECT_EQ(s.text(s.call(group, "sendToNeighbor", {s.string("hello"), s.string("sideways")})), "error");
    s.call(group, "addHaveObjects", {s.number(2), s.number(5)});
    s.call(group, "removeWantObjects", {s.number(0), s.number(1)});
    s.call(group, "denyRequestedObject", {s.number(4)});
    EXPECT_EQ(s.text(s.get(group, "estimatedMemberCount")), "12");
    EXPECT_EQ(s.text(s.call(group, "addNeighbor", {s.string("p")})), "true");
    EXPECT_EQ(peer.log, (std::vector<std::string>{
                            "join G:0101",
                            "post 8",
                            "neighbor allNeighbors",
                            "nearest ab,,",
                            "have 1 2-5",
                            "want 0 0-1",
                            "deny 4",
                        }));
    EXPECT_EQ(s.thrown([&] { s.call(group, "addHaveObjects", {s.number(-1), s.number(5)}); }).id, 2006);

    // A group status queued on the connection is the group's "netStatus"
    // event.
    auto* record = new net::StatusRecord;
    record->kind = net::StatusRecord::kGroupPlain;
    record->code = "NetGroup.Neighbor.Connect";
    record->target = object->nativeGroup();
    connection->coreConnection()->queueStatusRecord(record);
    connection->coreConnection()->drainStatusQueue();
    ASSERT_EQ(s.text(s.get(events, "length")), "1");
    const Atom info = s.get(s.get(events, "0"), "info");
    EXPECT_EQ(s.text(s.get(info, "code")), "NetGroup.Neighbor.Connect");

    // Closing leaves the group in the interface.
    s.call(group, "close");
    EXPECT_EQ(peer.log.back(), "leave 1");
    connection->coreConnection()->setPeerGroupInterface(nullptr);
  }));
}

}  // namespace
}  // namespace net_connection_script_play
}  // namespace player::test
