// GroupSpecifier's compiled members over its natives on a player core: the
// records and texts (the worked examples, flags that come and go, UTF-8
// names, the two-byte length of a 128-byte body), salted password digests
// against openssl dgst -sha256 of the salt then the password, makeUnique,
// the multicast address forms (IPv6 values against python3's ipaddress)
// and their refusals; NetGroupInfo's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "base/tests/ExternalTool.h"
#include "binding/events/tests/EventFixture.h"
#include "library/player/playerAbc/net/GroupSpecifier.h"
#include "library/player/playerAbc/net/NetGroup.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Drives GroupSpecifier's members by name in a player core and compares the group strings they
// return with literal records, openssl digests and python3's packed addresses. A test body runs
// through inApplication, which enters the core as application code and fails the test on a stray
// error; inside it, specifier() makes the object, and call() or textCall() invoke a member on it
// or on the class. A record is read throughout as hex: a length, a code byte, then the body, with
// the length counting the code and the body but not itself. A closing 00 ends the first part of a
// group string, and peers, addresses and authorizations follow it.
std::string hexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xF]);
  }
  return hex;
}

// openssl's SHA-256 of the salt then the password.
std::string opensslDigest(const std::string& salt, const std::string& password) {
  // Both texts are pasted between single quotes in a shell line, so neither may hold a single
  // quote itself. The two %s join them with nothing between, the order in which the salted digest
  // is taken.
  const std::string line =
      base::test::runToolLine("printf '%s%s' '" + salt + "' '" + password + "' | openssl dgst -sha256 -r");
  // With -r the line is the digest, a space and the input's name, so the cut at the first space
  // leaves the 64 hex digits.
  return line.substr(0, line.find(' '));
}

// The helpers use core and top directly, so they are called from a body that inCore or
// inApplication is running.
class GroupSpecifierBodiesTest : public test::EventTest {
 protected:
  Atom string(const std::string& text) { return core->newStringFromUtf8WithLength(text)->asAtom(); }
  // A null atom is answered here, before atomToString, so a member that returned null and one that
  // returned the text "null" look the same to a test.
  std::string textOf(Atom value) {
    return atomIsNull(value) ? "null" : test::text(atomToString(core, value));
  }
  // Every argument goes as an atom, so the signature is one 'a' for each: three arguments give
  // "aaa".
  Atom call(Atom object, const char* name, std::vector<Atom> args = {}) {
    std::vector<SignatureArgument> list;
    for (Atom a : args) list.push_back(AtomArgument{a});
    // One slot beyond the arguments keeps the list from being empty when there are none. The count
    // passed below is args.size(), so this slot is never counted as an argument.
    list.push_back(SignatureArgument());
    return top->callMethodWithSignatureList(object, name, std::string(args.size(), 'a'),
                                            {list.data(), args.size()});
  }
  std::string textCall(Atom object, const char* name, std::vector<Atom> args = {}) {
    return textOf(call(object, name, std::move(args)));
  }
  // Fails the test if the constructor throws, and then hands back the null object atom. A test of
  // the constructor's refusals therefore has to construct the object itself.
  Atom specifier(const std::string& name) {
    Atom made = kNullObjectAtom;
    EXPECT_EQ(error([&] {
                SignatureArgument list[] = {AtomArgument{string(name)}, SignatureArgument()};
                made =
                    top->constructWithSignatureList(top->getClassById(p::cls::GroupSpecifier), "a", {list, 1})
                        ->asAtom();
              }),
              "");
    return made;
  }
  Atom specifierClass() { return top->getClassById(p::cls::GroupSpecifier)->asAtom(); }
  // encodeIPMulticastAddressSpec(address, port, source): the record or the
  // error's class and message.
  std::string encodeAddress(Atom address, Atom port = kNullObjectAtom, Atom source = kNullObjectAtom) {
    // The record is assigned only if the call returns. When it throws, the error's text is the
    // answer instead, so one table can hold records and refusals side by side.
    std::string record;
    const std::string thrown = error([&] {
      record = textCall(specifierClass(), "encodeIPMulticastAddressSpec", {address, port, source});
    });
    return thrown.empty() ? record : thrown;
  }
  // Runs the body in the core as the application's code.
  void inApplication(base::test::BodyRef body) {
    // An error that leaves the body ends it at that point and is reported here by its text. A call
    // that is meant to throw needs its own error() around it inside the body.
    inCore([&] {
      test::RunningCode code(core, nullptr, security().application(), domainEnv);
      EXPECT_EQ(error(body), "");
    });
  }
};

TEST_F(GroupSpecifierBodiesTest, TheWorkedExamplesAndFlags) {
  inApplication([&] {
    const Atom group = specifier("abc");
    // 04 counts the code 0e and the three bytes 61 62 63 of "abc"; 00 closes the part.
    EXPECT_EQ(textCall(group, "toString"), "G:040e61626300");
    top->setPublicProperty(group, "routingEnabled", kTrueAtom);
    top->setPublicProperty(group, "postingEnabled", kTrueAtom);
    // A flag's record has no body: 0100 is length 1 and code 00, 0103 is length 1 and code 03.
    // Both stand before the name record.
    EXPECT_EQ(textCall(group, "toString"), "G:01000103040e61626300");
    const struct {
      const char* flag;
      const char* record;
    } flags[] = {
        {"routingEnabled", "0100"},
        {"multicastEnabled", "0101"},
        {"objectReplicationEnabled", "0102"},
        {"postingEnabled", "0103"},
        {"serverChannelEnabled", "010c"},
        {"peerToPeerDisabled", "010d"},
        {"ipMulticastMemberUpdatesEnabled", "011b"},
    };
    // A fresh specifier for each row keeps one flag's record from showing up in the next row's
    // text.
    for (const auto& row : flags) {
      const Atom fresh = specifier("abc");
      EXPECT_EQ(top->getPublicProperty(fresh, row.flag), kFalseAtom) << row.flag;
      top->setPublicProperty(fresh, row.flag, kTrueAtom);
      EXPECT_EQ(top->getPublicProperty(fresh, row.flag), kTrueAtom) << row.flag;
      // This finds the record wherever it stands. The bare text G:040e61626300 contains none of
      // the rows' records, so a match can only come from the flag.
      EXPECT_NE(textCall(fresh, "groupspecWithoutAuthorizations").find(row.record), std::string::npos)
          << row.flag;
      // Setting the flag back to false must remove the record, not write a false one: the text is
      // again that of a new specifier.
      top->setPublicProperty(fresh, row.flag, kFalseAtom);
      EXPECT_EQ(textCall(fresh, "toString"), "G:040e61626300") << row.flag;
    }
    // The name's UTF-8 bytes: "é" is two.
    EXPECT_EQ(textCall(specifier("\xc3\xa9"), "toString"), "G:030ec3a900");
    // A 128-byte body takes two length bytes: 8100.
    const Atom peers = specifier("abc");
    // 254 hex digits are 127 bytes, and the code 0b makes 128, the first length that needs more
    // than seven bits. It is written as 81 (a 1 with the high bit set for "more follows") and 00.
    call(peers, "addBootstrapPeer", {string(std::string(254, 'a'))});
    EXPECT_EQ(textCall(peers, "toString"),
              "G:040e61626300"
              "81000b" +
                  std::string(254, 'a'));
    // A null peer ID is the text null; an odd length halves down.
    EXPECT_EQ(textCall(specifierClass(), "encodeBootstrapPeerIDSpec", {kNullObjectAtom}), "030bnull");
    // The length is the digit count halved plus one for the code: 3 / 2 + 1 = 2 here, 4 / 2 + 1 =
    // 3 for "null". The text itself is copied as it stands, without a check that it is hex.
    EXPECT_EQ(textCall(specifierClass(), "encodeBootstrapPeerIDSpec", {string("abc")}), "020babc");
  });
  inCore([&] {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    for (const Atom name : {string(""), kNullObjectAtom}) {
      SignatureArgument list[] = {AtomArgument{name}, SignatureArgument()};
      // Built directly, since specifier() would count the expected error as a failure.
      EXPECT_EQ(error([&] {
                  top->constructWithSignatureList(top->getClassById(p::cls::GroupSpecifier), "a", {list, 1});
                }),
                "ArgumentError 0: Name can not be empty");
    }
  });
}

TEST_F(GroupSpecifierBodiesTest, PasswordsAreSaltedDigestsAndAuthorizations) {
  inApplication([&] {
    const Atom group = specifier("abc");
    call(group, "setPostingPassword", {string("post it"), string("NaCl")});
    call(group, "setPublishPassword", {string("publish")});
    // The salt's own bytes go in front of the digest in the record, so the body is 4 + 32 bytes
    // and its length with the code is 37, or 25 in hex.
    const std::string postingHash = hexOf("NaCl") + opensslDigest("NaCl", "post it");
    const std::string publishHash = opensslDigest("", "publish");
    // Publish (05) comes before posting (07) although posting was set first, so the order does not
    // follow the calls. Without a salt the length is 1 + 32 = 33, or 21 in hex.
    const std::string hashes = "2105" + publishHash + "2507" + postingHash;
    EXPECT_EQ(textCall(group, "groupspecWithoutAuthorizations"), "G:" + hashes + "040e61626300");
    // An authorization carries the password's plain bytes, not a digest. Both passwords have seven
    // characters, so both lengths are 08.
    const std::string authorizations = "0815" + hexOf("publish") + "0817" + hexOf("post it");
    EXPECT_EQ(textCall(group, "authorizations"), authorizations);
    // The authorizations go after the closing 00; groupspecWithoutAuthorizations gives the same
    // text without them.
    EXPECT_EQ(textCall(group, "toString"), "G:" + hashes + "040e61626300" + authorizations);
    EXPECT_EQ(textCall(specifierClass(), "encodePostingAuthorization", {string("post it")}),
              "0817" + hexOf("post it"));
    EXPECT_EQ(textCall(specifierClass(), "encodePublishAuthorization", {string("publish")}),
              "0815" + hexOf("publish"));
    // An empty salt is no salt; an empty or null password clears both.
    const Atom unsalted = specifier("abc");
    call(unsalted, "setPublishPassword", {string("publish"), string("")});
    EXPECT_EQ(textCall(unsalted, "groupspecWithoutAuthorizations"), "G:2105" + publishHash + "040e61626300");
    // Clearing must drop the hash and the authorization together, even though a salt is still
    // passed; a leftover of either would lengthen the final text.
    call(group, "setPostingPassword", {string(""), string("NaCl")});
    call(group, "setPublishPassword", {kNullObjectAtom, string("NaCl")});
    EXPECT_EQ(textCall(group, "toString"), "G:040e61626300");
  });
}

TEST_F(GroupSpecifierBodiesTest, MakeUniqueKeepsOneRecordOfThirtyTwoRandomBytes) {
  inApplication([&] {
    const Atom first = specifier("abc");
    const Atom second = specifier("abc");
    call(first, "makeUnique");
    const std::string once = textCall(first, "toString");
    call(first, "makeUnique");
    call(second, "makeUnique");
    const std::string twice = textCall(first, "toString");
    // Equal sizes with different bytes show that the second call replaced the record instead of
    // adding one. A failed ASSERT here leaves only the lambda, before the substr calls below.
    ASSERT_EQ(twice.size(), once.size());
    EXPECT_NE(twice, once);
    EXPECT_NE(twice, textCall(second, "toString"));
    // "G:", the name record, then one unique record: 34 bytes of code 14.
    ASSERT_EQ(twice.size(), std::string("G:040e616263").size() + 2 + 2 + 64 + 2);
    // Sixteen characters are "G:", the ten of the name record and 210e: length 33 for the code and
    // 32 bytes.
    EXPECT_EQ(twice.substr(0, 16), "G:040e616263210e");
    EXPECT_EQ(twice.substr(twice.size() - 2), "00");
  });
}

TEST_F(GroupSpecifierBodiesTest, MulticastAddressForms) {
  // The IPv6 values of python3's ipaddress, for the forms it reads.
  const char* ipv6[] = {"ff0e::1", "::ffff:239.0.0.1", "ff02::1:2", "2001:db8::8:800:200c:417a"};
  std::string script = "import ipaddress\n";
  for (const char* address : ipv6)
    script += "print(ipaddress.ip_address('" + std::string(address) + "').packed.hex())\n";
  // The script is passed in double quotes, so it uses only single quotes inside. One run prints
  // one line per address, in the array's order.
  const std::vector<std::string> packed = base::test::runToolLines("python3 -c \"" + script + "\"");
  // Outside the lambda, so a failure ends the whole test before packed is indexed.
  ASSERT_EQ(packed.size(), std::size(ipv6));
  inApplication([&] {
    for (size_t i = 0; i < std::size(ipv6); ++i) {
      // 13 in hex is 19: the code, 16 address bytes and two port bytes. 7530 is 30000, high byte
      // first.
      const std::string expected = "130a" + packed[i] + "7530";
      const std::string address = ipv6[i];
      EXPECT_EQ(encodeAddress(string("[" + address + "]:30000")), expected) << address;
      EXPECT_EQ(encodeAddress(string(address), core->intToAtom(30000)), expected) << address;
    }
    const struct {
      const char* address;
      Atom port;
      Atom source;
      const char* answer;
    } rows[] = {
        {"239.0.0.1:30000", kNullObjectAtom, kNullObjectAtom, "070aef0000017530"},
        {"[239.0.0.1]:30000", kUndefinedAtom, kNullObjectAtom, "070aef0000017530"},
        {"239.0.0.1", core->intToAtom(30000), kNullObjectAtom, "070aef0000017530"},
        {"239.0.0.1", string("30000"), string(""), "070aef0000017530"},
        {"::ffff:239.0.0.1:30000", kNullObjectAtom, kNullObjectAtom,
         "130a00000000000000000000ffffef0000017530"},
        {"0:0:0:0:0:ffff:239.0.0.1", core->intToAtom(30000), kNullObjectAtom,
         "130a00000000000000000000ffffef0000017530"},
        {"1:2:3", core->intToAtom(30000), kNullObjectAtom, "130a000100020003000000000000000000007530"},
        {"ff0e::1", kNullObjectAtom, kNullObjectAtom, "ArgumentError 0: Invalid address"},
        {"[ff0e::1]:30000", core->intToAtom(40000), kNullObjectAtom, "ArgumentError 0: Invalid address"},
        {"239.0.0.256:1", kNullObjectAtom, kNullObjectAtom, "RangeError 0: "},
        {"239.0.0.1", core->intToAtom(65536), kNullObjectAtom, "RangeError 0: "},
        {"ff0e::10000", core->intToAtom(30000), kNullObjectAtom, "ArgumentError 0: Invalid address"},
        {"239.0.0.1:30000", kNullObjectAtom, string("10.0.0.1"),
         "ArgumentError 0: Source-Specific Multicast not supported"},
    };
    // The two kinds of refusal differ: a number out of range (256 in a dotted part, port 65536) is
    // a RangeError with no message, while a malformed text, such as a group of five hex digits, is
    // an ArgumentError.
    for (const auto& row : rows)
      EXPECT_EQ(encodeAddress(string(row.address), row.port, row.source), row.answer) << row.address;
    // A refused address leaves the specifier as it was.
    const Atom group = specifier("abc");
    call(group, "addIPMulticastAddress", {string("239.0.0.1:30000")});
    EXPECT_NE(error([&] { call(group, "addIPMulticastAddress", {string("ff0e::1")}); }), "");
    EXPECT_EQ(textCall(group, "toString"), "G:040e61626300070aef0000017530");
  });
}

TEST_F(GroupSpecifierBodiesTest, NetGroupInfoPrintsItsRates) {
  inApplication([&] {
    auto info = [&](std::vector<double> rates) {
      std::vector<SignatureArgument> list;
      for (double r : rates) list.push_back(AtomArgument{core->doubleToAtom(r)});
      list.push_back(SignatureArgument());
      return top
          ->constructWithSignatureList(top->getClassById(p::cls::NetGroupInfo),
                                       std::string(rates.size(), 'a'), {list.data(), rates.size()})
          ->asAtom();
    };
    // Eight different values in constructor order, so two swapped fields would show in the text.
    EXPECT_EQ(textCall(info({1, 2, 3, 4, 5, 6, 7, 8}), "toString"),
              "postingSendDataBytesPerSecond=1 postingSendControlBytesPerSecond=2 "
              "postingReceiveDataBytesPerSecond=3 postingReceiveControlBytesPerSecond=4 "
              "routingSendBytesPerSecond=5 routingReceiveBytesPerSecond=6 "
              "objectReplicationSendBytesPerSecond=7 objectReplicationReceiveBytesPerSecond=8");
    // A fraction and NaN must survive as numbers and print as such. Only the first two fields are
    // compared, as the rest are zero.
    const Atom odd = info({1.5, std::nan(""), 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(textOf(top->getPublicProperty(odd, "postingSendDataBytesPerSecond")), "1.5");
    const std::string start = "postingSendDataBytesPerSecond=1.5 postingSendControlBytesPerSecond=NaN ";
    EXPECT_EQ(textCall(odd, "toString").substr(0, start.size()), start);
    const Atom modes = top->getClassById(p::cls::NetGroupSendResult)->asAtom();
    EXPECT_EQ(textOf(top->getPublicProperty(modes, "NO_ROUTE")), "no route");
  });
}

}  // namespace
}  // namespace velmora
