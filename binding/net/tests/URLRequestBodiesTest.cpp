// The compiled members of URLRequest, URLRequestDefaults and URLVariables
// as script reaches them on a player core: the method token table with and
// without full HTTP access, the header filter (a User-Agent header moved
// into the user agent only when the request may set one), the idle time-out
// checked before the privilege, the digest, the defaults in and out of the
// application sandbox, and URL variables decoded against python3's
// urllib.parse where its rules and these agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "binding/net/URLRequestClasses.h"
#include "binding/net/URLRequestDefaultsClass.h"
#include "binding/net/URLStreamBase.h"
#include "binding/net/tests/URLRequestFixture.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// Bodies run through asCode, which returns the text of an error that escaped, or "" when none did.
// A call expected to throw in mid-body is wrapped in error() instead, which catches it there so
// that the later checks still run. An optional second argument to asCode names the security
// context to run in.
class URLRequestBodiesTest : public URLRequestFixture {
 protected:
  // A request made by script, with or without full HTTP access.
  Atom newRequest(bool privileged, std::vector<Atom> args = {}) {
    // The grants belong to the fixture, not to the request, and last until the next call here. The
    // unprivileged branch clears all of them, not just "httpAll".
    if (privileged) operations.granted.insert("httpAll");
    else operations.granted.clear();
    return construct(p::cls::URLRequest, std::move(args));
  }
  // An unchecked cast: the atom must hold a URLRequest.
  URLRequestObject* native(Atom request) { return static_cast<URLRequestObject*>(atomPtr(request)); }
  void set(Atom object, const char* name, Atom value) { top->setPublicProperty(object, name, value); }
  Atom defaults() { return classOf(p::cls::URLRequestDefaults)->asAtom(); }
  // Asks the class for the agent text, so the expectations hold on whatever platform the test
  // runs.
  std::string builtInAgent() {
    return text(dynamic_cast<URLRequestDefaultsClass*>(classOf(p::cls::URLRequestDefaults))->initUA());
  }
};

TEST_F(URLRequestBodiesTest, TheConstructorKeepsTheUrlAndAFilteredEmptyList) {
  EXPECT_EQ(asCode([&] {
              const Atom plain = newRequest(false);
              // Without an argument the url is the null String, while an empty text passed in
              // stays an empty text; script can tell the two apart.
              EXPECT_EQ(member(plain, "url"), kNullStringAtom);
              EXPECT_EQ(textOf(member(plain, "method")), "GET");
              // The default list is a real array of length 0 and not null, so script can read its
              // length at once.
              auto* headers = static_cast<ArrayObject*>(atomPtr(member(plain, "requestHeaders")));
              ASSERT_NE(headers, nullptr);
              EXPECT_EQ(headers->getLength(), 0u);
              EXPECT_EQ(textOf(member(newRequest(false, {str("")->asAtom()}), "url")), "");
              EXPECT_EQ(textOf(member(newRequest(false, {str("http://a.example/x")->asAtom()}), "url")),
                        "http://a.example/x");
            }),
            "");
}

// A header keeps its two texts as given; without them both are empty.
TEST_F(URLRequestBodiesTest, AHeaderKeepsItsTextsAndDefaultsToEmptyOnes) {
  EXPECT_EQ(asCode([&] {
              const Atom given =
                  construct(p::cls::URLRequestHeader, {str("Accept")->asAtom(), str(" a/b ")->asAtom()});
              EXPECT_EQ(textOf(member(given, "name")), "Accept");
              // The blanks around the value survive: nothing is trimmed.
              EXPECT_EQ(textOf(member(given, "value")), " a/b ");
              const Atom bare = construct(p::cls::URLRequestHeader);
              for (const char* text : {"name", "value"}) {
                // Null is ruled out on its own, since the null String and the empty text are
                // different values to script.
                EXPECT_NE(member(bare, text), kNullStringAtom) << text;
                EXPECT_EQ(textOf(member(bare, text)), "") << text;
              }
            }),
            "");
}

// The token pattern first (2004 with or without access), then the native's
// rule (2008 for a method other than GET and POST without access).
TEST_F(URLRequestBodiesTest, TheMethodTable) {
  // An empty expectation means the value is accepted. "get" passes without access and keeps its
  // lower case. The row of punctuation consists of characters the token pattern allows, so without
  // access it gets as far as the 2008 rule, where "A|B" already stops at 2004. Null fails with
  // 2007 whatever the access.
  const struct {
    const char* value;  // null: the null String
    const char* unprivileged;
    const char* privileged;
  } cases[] = {
      {"GET", "", ""},
      {"get", "", ""},
      {"POST", "", ""},
      {"post", "", ""},
      {"PUT", "ArgumentError 2008: 2008:method||", ""},
      {"DELETE", "ArgumentError 2008: 2008:method||", ""},
      {"HEAD", "ArgumentError 2008: 2008:method||", ""},
      {"OPTIONS", "ArgumentError 2008: 2008:method||", ""},
      {"GET ", "ArgumentError 2004: 2004:||", "ArgumentError 2004: 2004:||"},
      {"it's", "ArgumentError 2004: 2004:||", "ArgumentError 2004: 2004:||"},
      {"", "ArgumentError 2004: 2004:||", "ArgumentError 2004: 2004:||"},
      {"A|B", "ArgumentError 2004: 2004:||", "ArgumentError 2004: 2004:||"},
      {"A~", "ArgumentError 2004: 2004:||", "ArgumentError 2004: 2004:||"},
      {"#$%&*+-.^_`z09", "ArgumentError 2008: 2008:method||", ""},
      {nullptr, "TypeError 2007: 2007:method||", "TypeError 2007: 2007:method||"},
  };
  for (const auto& c : cases) {
    for (bool privileged : {false, true}) {
      SCOPED_TRACE(std::string(c.value ? c.value : "(null)") + (privileged ? " privileged" : ""));
      const char* expected = privileged ? c.privileged : c.unprivileged;
      EXPECT_EQ(asCode([&] {
                  // A fresh request for each row and access, so that a refused value is compared
                  // with the default "GET" and not with what an earlier row stored.
                  const Atom request = newRequest(privileged);
                  const std::string thrown = error(
                      [&] { set(request, "method", c.value ? str(c.value)->asAtom() : kNullStringAtom); });
                  EXPECT_EQ(thrown, expected);
                  // "PUT" without access expects an error, so the method must still be "GET"; with
                  // access the expected error is empty and "PUT" itself must come back. The null
                  // row expects an error both ways, so its null pointer is never turned into a
                  // text here.
                  EXPECT_EQ(textOf(member(request, "method")), *expected ? "GET" : c.value)
                      << "stored unchanged, or kept";
                }),
                "");
    }
  }
}

TEST_F(URLRequestBodiesTest, TheHeaderFilterMovesTheUserAgentWhenTheRequestMaySetOne) {
  // The header name is matched without regard to case.
  for (const char* name : {"User-Agent", "USER-AGENT", "user-agent"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(asCode([&] {
                const Atom request = newRequest(true);
                // Of these two headers only Accept may remain in the request's list. The filter
                // has to build a list of its own, as the last check finds both still in the
                // script's array.
                ArrayObject* given = array({header(name, "X"), header("Accept", "text/plain")});
                set(request, "requestHeaders", given->asAtom());
                auto* kept = static_cast<ArrayObject*>(atomPtr(member(request, "requestHeaders")));
                ASSERT_EQ(kept->getLength(), 1u);
                EXPECT_EQ(textOf(member(kept->getUintProperty(0), "name")), "Accept");
                EXPECT_EQ(textOf(member(request, "userAgent")), "X");
                EXPECT_EQ(given->getLength(), 2u) << "the script's array is not changed";
              }),
              "");
  }
  // Without access both stay and the agent is unchanged.
  EXPECT_EQ(
      asCode([&] {
        const Atom plain = newRequest(false);
        set(plain, "requestHeaders", array({header("User-Agent", "X"), header("Accept", "a")})->asAtom());
        EXPECT_EQ(static_cast<ArrayObject*>(atomPtr(member(plain, "requestHeaders")))->getLength(), 2u);
        // Reading the agent from script needs access as well, so the unchanged value is checked
        // through the native object below.
        EXPECT_EQ(kind(error([&] { member(plain, "userAgent"); })), "SecurityError 3205");
        EXPECT_EQ(text(native(plain)->userAgentText()), builtInAgent());
      }),
      "");
  EXPECT_EQ(
      asCode([&] {
        // A null value sets the built-in agent; what is no header stays.
        const Atom request = newRequest(true);
        set(request, "userAgent", str("before")->asAtom());
        // A plain object that is not a URLRequestHeader. With the string and the number it shows
        // that the filter passes over elements it doesn't recognise instead of failing on them.
        ScriptObject* other = top->constructWithSignature(top->objectClass());
        set(request, "requestHeaders",
            array({header("User-Agent", nullptr), str("text")->asAtom(), core->intToAtom(5), other->asAtom()})
                ->asAtom());
        // The agent was set to "before" first; otherwise a header with a null value that did
        // nothing would look the same as one that restores the built-in text.
        EXPECT_EQ(textOf(member(request, "userAgent")), builtInAgent());
        auto* kept = static_cast<ArrayObject*>(atomPtr(member(request, "requestHeaders")));
        // Four elements went in and only the User-Agent header left, so the others close up in
        // their old order: the text at 0, the number at 1, the object at 2.
        ASSERT_EQ(kept->getLength(), 3u);
        EXPECT_EQ(textOf(kept->getUintProperty(0)), "text");
        EXPECT_EQ(kept->getUintProperty(2), other->asAtom());
        set(request, "requestHeaders", kNullObjectAtom);
        // Null is a legal list and reads back as null; it is not replaced by an empty array.
        EXPECT_EQ(member(request, "requestHeaders"), kNullObjectAtom);
      }),
      "");
  // A header whose name is null fails the whole list; the old one stays.
  EXPECT_EQ(asCode([&] {
              const Atom request = newRequest(true);
              set(request, "requestHeaders", array({header("Accept", "a")})->asAtom());
              // The setter must finish filtering before it stores anything, or the failure would
              // leave the request with half a list.
              const std::string thrown =
                  error([&] { set(request, "requestHeaders", array({header(nullptr, "v")})->asAtom()); });
              EXPECT_EQ(kind(thrown), "TypeError 1009");
              auto* kept = static_cast<ArrayObject*>(atomPtr(member(request, "requestHeaders")));
              EXPECT_EQ(textOf(member(kept->getUintProperty(0), "name")), "Accept");
            }),
            "");
}

// The range check comes before the privilege check; NaN and 0 reach the
// native. The digest is the native's.
TEST_F(URLRequestBodiesTest, IdleTimeoutAndDigest) {
  // NaN is not less than zero, nor does any other ordered comparison with it hold, so it gets past
  // the range check and fails on the privilege.
  const double nan = std::nan("");
  const struct {
    double value;
    bool privileged;
    const char* thrown;
  } cases[] = {
      {-1, false, "RangeError 2006"},
      {-1, true, "RangeError 2006"},
      {0, false, "SecurityError 3205"},
      {nan, false, "SecurityError 3205"},
      {0, true, ""},
      {2.5, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.privileged ? " privileged" : ""));
    EXPECT_EQ(asCode([&] {
                const Atom request = newRequest(c.privileged);
                EXPECT_EQ(kind(error([&] { set(request, "idleTimeout", core->doubleToAtom(c.value)); })),
                          c.thrown);
                // The stored number is compared only where the set succeeded. NaN has no
                // privileged row, and one would need a different comparison here, since NaN is not
                // equal to itself.
                if (!*c.thrown) {
                  EXPECT_EQ(native(request)->options().idleTimeout, c.value);
                }
              }),
              "");
  }
  // The digest needs no access. A text of three digits is refused, while 64 lower-case hex digits
  // are accepted and read back in upper case.
  EXPECT_EQ(asCode([&] {
              const Atom request = newRequest(false);
              EXPECT_EQ(kind(error([&] { set(request, "digest", str("abc")->asAtom()); })),
                        "ArgumentError 2034");
              set(request, "digest", str(std::string(64, 'a').c_str())->asAtom());
              EXPECT_EQ(textOf(member(request, "digest")), std::string(64, 'A'));
            }),
            "");
}

TEST_F(URLRequestBodiesTest, TheDefaultsOutsideAndInsideTheApplicationSandbox) {
  const char* members[] = {"followRedirects", "manageCookies", "authenticate", "useCache",
                           "cacheResponse",   "idleTimeout",   "userAgent"};
  for (const char* name : members) {
    SCOPED_TRACE(name);
    // asCode gets no context here, so the body runs outside the application sandbox, where even
    // reading a default is refused.
    EXPECT_EQ(kind(asCode([&] { member(defaults(), name); })), "SecurityError 3205");
    // -5 is out of range for idleTimeout, yet the error is the sandbox's. The same value inside
    // the sandbox, further down, gives RangeError 2006.
    EXPECT_EQ(kind(asCode([&] { set(defaults(), name, core->intToAtom(-5)); })), "SecurityError 3205")
        << "the sandbox before the range";
  }
  EXPECT_EQ(kind(asCode([&] {
              call(p::cls::URLRequestDefaults, "setLoginCredentialsForHost",
                   {str("h")->asAtom(), str("u")->asAtom(), str("p")->asAtom()});
            })),
            "SecurityError 3205");

  player::SecurityContext* application = security().application();
  EXPECT_EQ(asCode(
                [&] {
                  for (const char* name : members) {
                    // These two are not flags and are checked on their own below; the other five
                    // all start as true.
                    if (std::string(name) == "idleTimeout" || std::string(name) == "userAgent") continue;
                    EXPECT_EQ(member(defaults(), name), kTrueAtom) << name;
                  }
                  EXPECT_EQ(atomToNumber(member(defaults(), "idleTimeout")), 0);
                  EXPECT_EQ(textOf(member(defaults(), "userAgent")), builtInAgent());
                  set(defaults(), "idleTimeout", core->intToAtom(7));
                  // The 7 set just before makes the refusal visible: had it stored anything, the
                  // next read would not find 7.
                  EXPECT_EQ(kind(error([&] { set(defaults(), "idleTimeout", core->intToAtom(-5)); })),
                            "RangeError 2006");
                  EXPECT_EQ(atomToNumber(member(defaults(), "idleTimeout")), 7) << "the old value kept";
                  set(defaults(), "useCache", kFalseAtom);
                  // Made after the two changes, the request must start with both of them: useCache
                  // false and an idle time-out of 7.
                  const Atom later = newRequest(true);
                  EXPECT_FALSE(native(later)->options().useCache);
                  EXPECT_EQ(native(later)->options().idleTimeout, 7);
                  // "" and null both read as the built-in agent; a new
                  // request takes "" as it is and null as the built-in one.
                  set(defaults(), "userAgent", str("")->asAtom());
                  EXPECT_EQ(textOf(member(defaults(), "userAgent")), builtInAgent());
                  EXPECT_EQ(text(native(newRequest(true))->userAgentText()), "");
                  set(defaults(), "userAgent", kNullStringAtom);
                  EXPECT_EQ(textOf(member(defaults(), "userAgent")), builtInAgent());
                  EXPECT_EQ(text(native(newRequest(true))->userAgentText()), builtInAgent());
                  set(defaults(), "idleTimeout", core->intToAtom(0));
                  set(defaults(), "useCache", kTrueAtom);
                },
                application),
            "");
}

// The table the HTTP layer reads: one entry per host, the later call's; an
// entry under a bare host name serves https only.
TEST_F(URLRequestBodiesTest, CredentialsAreOneEntryPerHost) {
  EXPECT_EQ(asCode(
                [&] {
                  // The credentials table is the startup object itself, as the ASSERT on
                  // initLoginCredentials below shows, so it is created before the first call that
                  // stores an entry.
                  core->createStartupObject(top, top->currentCodeContext());
                  // Two calls for one host: the second replaces the first, so the entry must name
                  // "second".
                  for (const char* user : {"first", "second"})
                    call(p::cls::URLRequestDefaults, "setLoginCredentialsForHost",
                         {str("files.example:8080")->asAtom(), str(user)->asAtom(), str("pw")->asAtom()});
                  auto* cls = dynamic_cast<URLRequestDefaultsClass*>(classOf(p::cls::URLRequestDefaults));
                  const Atom table = cls->initLoginCredentials();
                  ASSERT_EQ(table, core->startupObject()->asAtom());
                  // The key is the host text exactly as given, port included.
                  const Atom entry = member(table, "files.example:8080");
                  EXPECT_EQ(textOf(member(entry, "user")), "second");
                  EXPECT_EQ(textOf(member(entry, "pw")), "pw");
                  // A bare host serves https on 443 only: no password goes
                  // in the clear to port 80.
                  call(p::cls::URLRequestDefaults, "setLoginCredentialsForHost",
                       {str("bare.example")->asAtom(), str("ann")->asAtom(), str("s3cret")->asAtom()});
                  net::UrlResolution url;
                  // The entry has no port in its name, so the lookup must match it through the
                  // scheme and the default port of the address.
                  url.resolve("https://bare.example/", nullptr, false);
                  const auto found = URLStreamBase::lookupLoginCredentials(core, url);
                  ASSERT_TRUE(found);
                  EXPECT_EQ(found->user + ":" + found->password, "ann:s3cret");
                  // The same host under http must find nothing, though the entry is still in the
                  // table.
                  url.resolve("http://bare.example/", nullptr, false);
                  EXPECT_FALSE(URLStreamBase::lookupLoginCredentials(core, url));
                },
                security().application()),
            "");
}

// ---- URLVariables ----

std::string hexOf(const std::string& bytes) {
  // The loop variable is unsigned because a plain char may be signed: the byte c3 would then widen
  // to ffffffc3 and be cut to "ff". The buffer holds two digits and the terminator.
  std::string out;
  char digits[3];
  for (unsigned char c : bytes) {
    snprintf(digits, sizeof digits, "%02x", c);
    out += digits;
  }
  return out;
}

// Reverses hexOf: "3d41" gives "=A". An odd digit at the end is dropped, an empty text gives an
// empty one, and std::stoi throws when a pair does not start with a hex digit.
std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// python3's urllib.parse.parse_qsl of each text, blank values kept and
// strict: one line per text, "refused" when python refuses it, else the
// pairs as hex name=value, separated by spaces.
std::vector<std::string> pythonDecodes(const std::vector<std::string>& texts) {
  // Texts travel as hex both ways. Going in, the quotes, ampersands and percent signs never meet
  // the shell; coming out, a space or an equal sign can only be a separator. An empty list of
  // pairs prints "-", so each text still yields a line that isn't blank.
  std::string command =
      "python3 -c 'import sys, urllib.parse as u\n"
      "for a in sys.argv[1:]:\n"
      "  try:\n"
      "    ps = u.parse_qsl(bytes.fromhex(a).decode(), keep_blank_values=True, strict_parsing=True)\n"
      "    print(\" \".join(n.encode().hex() + \"=\" + v.encode().hex() for n, v in ps) or \"-\")\n"
      "  except ValueError:\n"
      "    print(\"refused\")'";
  // For "a=1" this appends '613d31'.
  for (const std::string& t : texts) command += " '" + hexOf(t) + "'";
  std::vector<std::string> out;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty result also stands for a python3 that could not be run. Callers assert the number of
  // lines before they index, so this shows up as a test failure and not as an agreement.
  if (!pipe) return out;
  // A line that doesn't fit would be returned in two pieces and counted as two texts, so the texts
  // have to stay short; hex takes two characters for every byte.
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string l(line);
    while (!l.empty() && l.back() == '\n') l.pop_back();
    out.push_back(l);
  }
  pclose(pipe);
  return out;
}

TEST_F(URLRequestBodiesTest, VariablesDecodeAsPythonsParser) {
  // Plus signs, escapes of UTF-8, repeated names, an empty value and name,
  // two equal signs; then the texts both refuse for a pair without "=".
  const std::vector<std::string> texts = {
      "a=1+2&b=%41%42",  "a=1&a=2&a=3", "a=&b=x", "=empty", "a=b=c",       "n=%C3%A9t%C3%A9+%2B",
      "x=1&y=2&x=3&x=4", "a=1&b",       "a&b=1",  "a=1&&b", "%7E=%7e%20~",
  };
  // One interpreter handles the whole table, and line i answers text i.
  const std::vector<std::string> python = pythonDecodes(texts);
  ASSERT_EQ(python.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    // The map collects the values of each name in the order they came, and `order` lists the names
    // by first appearance. "x=1&y=2&x=3&x=4" gives x the values 1, 3, 4 and y the value 2, with
    // order x, y.
    std::map<std::string, std::vector<std::string>> expected;
    std::vector<std::string> order;
    if (python[i] != "refused") {
      size_t start = 0;
      // For "a=&b=x" python prints "61= 62=78". The first pair ends at 3, giving a with an empty
      // value, and the next starts at 4. The last pair has no space after it, so its end is the
      // length of the line, and start then passes the end and stops the loop.
      while (start < python[i].size()) {
        size_t end = python[i].find(' ', start);
        if (end == std::string::npos) end = python[i].size();
        const std::string pair = python[i].substr(start, end - start);
        // Hex digits contain no equal sign, so the first one found is the separator, even for
        // "a=b=c", whose value arrives as 623d63.
        const size_t equals = pair.find('=');
        const std::string name = fromHex(pair.substr(0, equals));
        if (!expected.count(name)) order.push_back(name);
        expected[name].push_back(fromHex(pair.substr(equals + 1)));
        start = end + 1;
      }
    }
    EXPECT_EQ(asCode([&] {
                Atom variables = kAtomUndefined;
                const std::string thrown = error(
                    [&] { variables = construct(p::cls::URLVariables, {str(texts[i].c_str())->asAtom()}); });
                if (python[i] == "refused") {
                  EXPECT_EQ(thrown, "Error 2101: 2101:||");
                  // Leaves only the lambda; the loop goes on with the next text.
                  return;
                }
                ASSERT_EQ(thrown, "");
                // Counting the enumerable names catches a property that python has no pair for,
                // which the loop over the expected names would miss. Index 0 starts the
                // enumeration, and a result of 0 or less ends it.
                uint32_t count = 0;
                auto* object = static_cast<ScriptObject*>(atomPtr(variables));
                for (int32_t at = object->nextNameIndex(0); at > 0; at = object->nextNameIndex(at)) ++count;
                EXPECT_EQ(count, expected.size());
                for (const std::string& name : order) {
                  const Atom value = member(variables, name.c_str());
                  const std::vector<std::string>& values = expected[name];
                  // A name that occurs once holds a plain String, a repeated one an Array:
                  // "a=1&a=2&a=3" must give an Array of "1", "2", "3". The type is tested before
                  // the text because an Array of one element converts to the same text as that
                  // element.
                  if (values.size() == 1) {
                    EXPECT_TRUE(atomIsString(value)) << name;
                    EXPECT_EQ(text(atomToString(core, value)), values[0]) << name;
                    continue;
                  }
                  auto* list = static_cast<ArrayObject*>(atomPtr(value));
                  ASSERT_EQ(list->getLength(), values.size()) << name;
                  for (uint32_t k = 0; k < values.size(); ++k)
                    EXPECT_EQ(textOf(list->getUintProperty(k)), values[k]) << name;
                }
              }),
              "");
  }
}

// What python3's parser does not decide: the empty text, null, a second
// decode on the same object and the pairs kept before a refusal; and the
// text written back, which python3 reads as the same pairs.
TEST_F(URLRequestBodiesTest, VariablesRefusalsSecondDecodesAndTheTextWrittenBack) {
  EXPECT_EQ(
      asCode([&] {
        // The empty text is decoded and refused, as it has no pair with an equal sign, while null
        // below means that there is nothing to decode.
        EXPECT_EQ(error([&] { construct(p::cls::URLVariables, {str("")->asAtom()}); }),
                  "Error 2101: 2101:||");
        const Atom none = construct(p::cls::URLVariables, {kNullStringAtom});
        EXPECT_EQ(textOf(callOn(none, "toString")), "") << "a fresh object writes nothing";
        const Atom v = construct(p::cls::URLVariables, {});
        callOn(v, "decode", {str("a=1")->asAtom()});
        // A second decode adds to what the object holds instead of replacing it: "a" goes from the
        // String "1" to an Array of "1" and "2", which join shows.
        callOn(v, "decode", {str("a=2")->asAtom()});
        EXPECT_EQ(textOf(callOn(member(v, "a"), "join", {str(",")->asAtom()})), "1,2");
        // Decoding stores pair by pair, so b is already set when "c", which has no equal sign,
        // raises the error. Nothing is rolled back.
        EXPECT_EQ(error([&] { callOn(v, "decode", {str("b=3&c")->asAtom()}); }), "Error 2101: 2101:||");
        EXPECT_EQ(textOf(member(v, "b")), "3") << "the pair before the refusal stays";

        const Atom w = construct(p::cls::URLVariables, {});
        set(w, "x", str("a b+c")->asAtom());
        set(w, "y", array({str("1")->asAtom(), core->newStringFromUtf8Z("\xc3\xa9")->asAtom()})->asAtom());
        set(w, "empty", array({})->asAtom());
        const std::string written = textOf(callOn(w, "toString"));
        // The space in "a b+c" is written as %20 and the plus as %2B, because a bare plus would be
        // read back as a space. An Array writes one pair per element under the same name, and the
        // empty Array leaves no trace, not even "empty=".
        EXPECT_EQ(written, "x=a%20b%2Bc&y=1&y=%C3%A9");
        const std::vector<std::string> python = pythonDecodes({written});
        ASSERT_EQ(python.size(), 1u);
        // As python prints it, this is "78=6120622b63 79=31 79=c3a9": both y pairs survive in
        // order, and the escapes turn back into the original bytes.
        EXPECT_EQ(python[0], hexOf("x") + "=" + hexOf("a b+c") + " " + hexOf("y") + "=" + hexOf("1") + " " +
                                 hexOf("y") + "=" + hexOf("\xc3\xa9"));
      }),
      "");
}

}  // namespace
}  // namespace velmora::test
