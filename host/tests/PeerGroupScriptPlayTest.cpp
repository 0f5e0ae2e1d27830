// Two assembled players in two processes (a process has one heap, so one
// player) meet in a peer-to-peer group with no server: each script
// connects its NetConnection to "rtmfp:" and joins a NetGroup whose
// GroupSpecifier lists an IP multicast address with IP multicast member
// updates on, so the members find each other by their announcements on
// the local network. This player posts; the other, a child process of the
// same test program (PeerGroupTwoPlayers.SecondMember, which runs only
// when PLUMO_GROUP_MEMBER_DIR names the folder the two share), hears
// "NetGroup.Posting.Notify" with the message and its id, then
// "NetGroup.Neighbor.Disconnect" once this player closes its group. Runs
// in the network namespace in_multicast_namespace.sh makes (lo only) and
// skips elsewhere.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "base/tests/WaitFor.h"
#include "host/tests/ChildTestRun.h"
#include "host/tests/PeerScriptPlay.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"

namespace player::test {
namespace {

namespace fx = velmora::abc::sharedobjectplayfixtures;
using peerplay::documentMovie;
using peerplay::playUntil;
using velmora::Atom;

constexpr const char* kMemberDirVariable = "PLUMO_GROUP_MEMBER_DIR";
constexpr const char* kPosting = "a day on the calendar";
constexpr int kMemberSeconds = 60;

bool inMulticastNamespace(std::string& why) {
  if (std::getenv("PLUMO_MULTICAST_NAMESPACE")) return true;
  const char* missing = std::getenv("PLUMO_MULTICAST_NAMESPACE_MISSING");
  why = missing ? missing : "run through in_multicast_namespace.sh (ctest does)";
  return false;
}

// What the document recorded, one event a line: the code, then for a
// posting its messageID and message, for a neighbour its peerID.
std::string groupEvents(ScriptAccess& s) {
  const Atom events = s.get(s.document(), "events");
  std::string all;
  const int length = std::stoi(s.text(s.get(events, "length")));
  for (int i = 0; i < length; ++i) {
    const Atom info = s.get(s.get(events, std::to_string(i).c_str()), "info");
    const std::string code = s.text(s.get(info, "code"));
    all += code;
    if (code == "NetGroup.Posting.Notify")
      all += " " + s.text(s.get(info, "messageID")) + " " + s.text(s.get(info, "message"));
    if (code.rfind("NetGroup.Neighbor.", 0) == 0) all += " " + s.text(s.get(info, "peerID"));
    all += "\n";
  }
  return all;
}

bool heard(ScriptAccess& s, const std::string& code) {
  return groupEvents(s).find(code) != std::string::npos;
}

// Connects the script's NetConnection to "rtmfp:" and, once connected,
// joins the group: member updates over 239.0.0.1 port 30000, posting on.
// Returns the player's peer ID, empty when a step failed.
std::string joinMeetingGroup(ScriptHarness& run) {
  if (!run.step(1)) return {};
  run.script([&](ScriptAccess& s) { peerplay::connectServerless(s); });
  if (!playUntil(run, [](ScriptAccess& s) { return heard(s, "NetConnection.Connect.Success"); })) return {};
  std::string nearId;
  run.script([&](ScriptAccess& s) {
    const Atom kept = s.get(s.document(), "kept");
    const Atom nc = s.get(kept, "nc");
    const Atom specifier = s.construct("plumo.net.GroupSpecifier", {s.string("calendar meeting")});
    s.set(specifier, "postingEnabled", velmora::kTrueAtom);
    s.set(specifier, "ipMulticastMemberUpdatesEnabled", velmora::kTrueAtom);
    s.call(specifier, "addIPMulticastAddress", {s.string("239.0.0.1:30000")});
    const Atom text = s.call(specifier, "groupspecWithAuthorizations", {});
    const Atom group = s.construct("plumo.net.NetGroup", {nc, text});
    s.set(kept, "group", group);
    s.call(group, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
    nearId = s.text(s.get(nc, "nearID"));
  });
  if (!playUntil(run, [](ScriptAccess& s) { return heard(s, "NetGroup.Connect.Success"); })) return {};
  return nearId;
}

// The second member: joins, writes its peer ID to "member", writes "heard"
// once the posting came, and at the end (the first member's neighbour
// gone, or the time up) writes what its script saw to "seen".
TEST(PeerGroupTwoPlayers, SecondMember) {
  const char* dir = std::getenv(kMemberDirVariable);
  if (!dir) GTEST_SKIP() << "the second member of the two-player run, started by it";
  const std::string folder = dir;
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  const std::string nearId = joinMeetingGroup(run);
  ASSERT_EQ(nearId.size(), 64u);
  ASSERT_TRUE(writeFileAtomically(folder + "/member", nearId + "\n"));
  ASSERT_TRUE(playUntil(
      run, [](ScriptAccess& s) { return heard(s, "NetGroup.Posting.Notify"); }, kMemberSeconds));
  ASSERT_TRUE(writeFileAtomically(folder + "/heard", "heard\n"));
  playUntil(
      run, [](ScriptAccess& s) { return heard(s, "NetGroup.Neighbor.Disconnect"); }, kMemberSeconds);
  std::string seen;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) { seen = groupEvents(s); }));
  ASSERT_TRUE(writeFileAtomically(folder + "/seen", seen));
}

// openssl's SHA-256 of the AMF0 text of the posting.
std::string postingDigest(const std::string& text) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "\\002\\%03o\\%03o", unsigned(text.size() >> 8) & 0xff,
                unsigned(text.size()) & 0xff);
  const std::vector<std::string> lines =
      base::test::runToolLines("printf '" + std::string(prefix) + text + "' | openssl dgst -sha256 -r");
  return lines.empty() ? std::string() : lines[0].substr(0, 64);
}

TEST(PeerGroupTwoPlayers, MembersMeetByIPMulticastPostAndPart) {
  std::string why;
  if (!inMulticastNamespace(why)) GTEST_SKIP() << "no multicast namespace: " << why;
  ChildTestRun member("/tmp/plumo-group-members-XXXXXX", kMemberDirVariable,
                      "PeerGroupTwoPlayers.SecondMember");
  ASSERT_TRUE(member.started());
  const std::string& folder = member.folder();

  ScriptHarness run(&fx::kDescriptor, documentMovie());
  const std::string nearId = joinMeetingGroup(run);
  ASSERT_EQ(nearId.size(), 64u);
  ASSERT_TRUE(
      base::test::waitUntil([&] { return fileExists(folder + "/member"); }, std::chrono::seconds(30)));
  std::istringstream announced(readFile(folder + "/member"));
  std::string memberId;
  announced >> memberId;
  ASSERT_EQ(memberId.size(), 64u);
  EXPECT_NE(memberId, nearId);

  // No server: the neighbour comes from the other member's announcements.
  ASSERT_TRUE(playUntil(run, [](ScriptAccess& s) { return heard(s, "NetGroup.Neighbor.Connect"); }));
  std::string mine;
  std::string posted;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    mine = groupEvents(s);
    const Atom group = s.get(s.get(s.document(), "kept"), "group");
    posted = s.text(s.call(group, "post", {s.string(kPosting)}));
  }));
  EXPECT_NE(mine.find("NetGroup.Neighbor.Connect " + memberId + "\n"), std::string::npos) << mine;
  const std::string digest = postingDigest(kPosting);
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_EQ(posted, digest) << "post answers the message id";

  ASSERT_TRUE(base::test::waitUntil(
      [&] {
        run.step(1);
        return fileExists(folder + "/heard");
      },
      std::chrono::seconds(kMemberSeconds)))
      << "the other member heard no posting";
  ASSERT_TRUE(
      run.script([&](ScriptAccess& s) { s.call(s.get(s.get(s.document(), "kept"), "group"), "close"); }));
  ASSERT_TRUE(base::test::waitUntil(
      [&] {
        run.step(1);
        return fileExists(folder + "/seen");
      },
      std::chrono::seconds(kMemberSeconds)));
  const int status = member.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second member's run: " << status;

  const std::string seen = readFile(folder + "/seen");
  EXPECT_NE(seen.find("NetGroup.Connect.Success\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("NetGroup.Neighbor.Connect " + nearId + "\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("NetGroup.Posting.Notify " + digest + " " + kPosting + "\n"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("NetGroup.Neighbor.Disconnect " + nearId + "\n"), std::string::npos) << seen;
}

}  // namespace
}  // namespace player::test
