// The script NetConnection on the assembled player, over the real classic
// NetConnection natives and the player's connection list: a null connect
// reaches the core and its status comes back as a "netStatus" event, the
// peer's variables and natives answer the getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/net/NetConnectionClasses.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "player/core/CorePlayer.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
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

}  // namespace
}  // namespace player::test
