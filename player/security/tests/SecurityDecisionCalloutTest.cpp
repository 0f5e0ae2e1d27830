// The callouts of the sandboxes: every operation of each class, the load
// check between every pair of sandbox kinds, the settings that application
// content answers itself and the names the callouts give.
#include "player/security/SecurityDecisionCallout.h"

#include <gtest/gtest.h>

#include <string>

#include "player/core/SettingsManager.h"
#include "player/security/tests/SecurityFixture.h"

namespace player::test {
namespace {

// Builds one loaded content for each of the six sandbox kinds and checks the answers that their
// security callouts, the load check and the domain URL match give for them. SetUp fills an array
// indexed by kind, and the tests fetch a callout or domain from it by that same index. The answers
// come from tables in which a row and a column pick the expected number. The fake host is shared
// state: its trust answer must be set before a content is made, and its names before a callout is
// asked for them.
class SecurityDecisionCalloutTest : public SecurityTest {
 protected:
  void SetUp() override {
    SecurityTest::SetUp();
    enforce(true);
    // The host's trust answer decides the kind of a file: URL, so it is 3 just while the trusted
    // movie is made. Back at 0, the next two file: movies take their kind from the request passed
    // to make, which is the one argument that differs between them.
    host.file = 3;  // the trusted one below
    kinds[kSandboxLocalTrusted] = make("file:///trusted/t.swf");
    host.file = 0;
    kinds[kSandboxRemote] = make("http://remote.example/r.swf");
    kinds[kSandboxLocalWithFile] = make("file:///m/f.swf", 10, kLocalWithoutNetwork);
    kinds[kSandboxLocalWithNetwork] = make("file:///m/n.swf", 10, kLocalWithNetwork);
    kinds[kSandboxRuntime] = make("http://runtime.example/root.swf");
    // This content starts as an ordinary http: one and becomes runtime content through the
    // conversion of its domain. It has to happen before the loop below compares the kinds.
    inCore([&] { kinds[kSandboxRuntime]->getSecurityDomain(0)->makeRuntimeDomain(&host); });
    kinds[kSandboxApplication] = make("app:/main.swf");
    // The kind number doubles as the array index, and the tests rely on that. A fatal failure in
    // SetUp makes gtest skip the test body, so no test runs on a wrongly filled array.
    for (int32_t kind = 0; kind < 6; ++kind) ASSERT_EQ(kinds[kind]->sandboxType(), kind) << kind;
  }
  // Null for the remote kind, so test the result or pass another kind before calling through it.
  SecurityDecisionCallout* callout(int32_t kind) { return kinds[kind]->getDecisionCallout(); }
  SecurityDomain* domain(int32_t kind) { return kinds[kind]->getSecurityDomain(0); }

  SecurityContext* kinds[6] = {};
};

TEST_F(SecurityDecisionCalloutTest, EachKindGetsItsClass) {
  EXPECT_EQ(callout(kSandboxRemote), nullptr);
  // A dynamic_cast of a null pointer gives null again, so this one check fails both for a missing
  // callout and for one of another class.
  for (int32_t kind : {kSandboxLocalWithFile, kSandboxLocalWithNetwork, kSandboxLocalTrusted})
    EXPECT_NE(dynamic_cast<LocalFileSecurityDecisionCallout*>(callout(kind)), nullptr) << kind;
  EXPECT_NE(dynamic_cast<MerrowRuntimeSecurityDecisionCallout*>(callout(kSandboxRuntime)), nullptr);
  EXPECT_NE(dynamic_cast<ApplicationFileSecurityDecisionCallout*>(callout(kSandboxApplication)), nullptr);
  EXPECT_TRUE(domain(kSandboxRuntime)->isRuntimeDomain());
  EXPECT_TRUE(kinds[kSandboxRuntime]->isApplicationOrRuntimeDomain());
  EXPECT_TRUE(domain(kSandboxApplication)->isApplicationSandbox());
  EXPECT_STREQ(kinds[kSandboxLocalWithNetwork]->sandboxTypeName(), "localWithNetwork");
  // The kinds run from 0 to 5, so 6 is the first number without a name.
  EXPECT_EQ(sandboxTypeName(6), nullptr);
}

// The operations whose answers are fixed per class or depend on the kind
// of the domain or context they are asked about, for every kind.
TEST_F(SecurityDecisionCalloutTest, FixedAndKindDependentAnswers) {
  const net::UrlResolution url = resolved("http://x.example/");
  // Columns: local file, application, runtime.
  const int32_t classKinds[3] = {kSandboxLocalWithFile, kSandboxApplication, kSandboxRuntime};
  // One row per operation and one column per callout class. For example, reservedDecision8 must
  // give 5 from the local file callout but 1 from the other two.
  const struct Row {
    const char* operation;
    int32_t answers[3];
  } fixed[] = {
      {"urlRequestDecision", {0, 1, 1}},    {"urlStreamDecision", {0, 1, 1}},
      {"scriptRefererDecision", {0, 1, 1}}, {"reservedDecision8", {5, 1, 1}},
      {"contentReadDecision", {0, 1, 1}},
  };
  for (int column = 0; column < 3; ++column) {
    SecurityDecisionCallout* c = callout(classKinds[column]);
    SecurityContext* ctx = kinds[classKinds[column]];
    // The position in this list is the sole link to the rows of the table above: the value at
    // index 3 is compared with the reservedDecision8 row. Add or move an operation in both places,
    // as the loop below takes its length from the table and would otherwise read past this array
    // or compare the wrong pair.
    const int32_t answers[] = {c->urlRequestDecision(url, ctx, 1), c->urlStreamDecision(ctx),
                               c->scriptRefererDecision(), c->reservedDecision8(),
                               c->contentReadDecision(ctx, nullptr)};
    for (size_t row = 0; row < std::size(fixed); ++row)
      EXPECT_EQ(answers[row], fixed[row].answers[column])
          << fixed[row].operation << " of kind " << classKinds[column];
  }
  // accessFromDecision and accessTargetDecision by the accessor's kind.
  const struct AccessRow {
    // The columns are those of classKinds, here as the domain being accessed. With a runtime
    // accessor and the application domain (column 1), accessFromDecision gives 0 while
    // accessTargetDecision gives 1. An application accessor gets 1 from both. In column 2 the
    // accessor makes no difference: the answers are 1 and 5 throughout.
    int32_t accessor;
    int32_t from[3];
    int32_t target[3];
  } access[] = {
      {kSandboxRemote, {0, 0, 1}, {0, 5, 5}},           {kSandboxLocalWithFile, {0, 0, 1}, {0, 5, 5}},
      {kSandboxLocalWithNetwork, {0, 0, 1}, {0, 5, 5}}, {kSandboxLocalTrusted, {0, 0, 1}, {0, 5, 5}},
      {kSandboxRuntime, {0, 0, 1}, {0, 1, 5}},          {kSandboxApplication, {0, 1, 1}, {0, 1, 5}},
  };
  for (const AccessRow& r : access) {
    for (int column = 0; column < 3; ++column) {
      // The callout asked is that of the accessed domain, not of the accessor, so a column tests a
      // single class against all six accessors.
      SecurityDecisionCallout* c = callout(classKinds[column]);
      SecurityDomain* target = domain(classKinds[column]);
      EXPECT_EQ(c->accessFromDecision(domain(r.accessor), target), r.from[column])
          << r.accessor << " " << column;
      EXPECT_EQ(c->accessTargetDecision(domain(r.accessor), target), r.target[column])
          << r.accessor << " " << column;
    }
  }
}

// A loaded movie of each kind by content of each kind: 0 goes on, 2140
// stops the load.
TEST_F(SecurityDecisionCalloutTest, TheLoadCheckBetweenEveryPairOfKinds) {
  constexpr int32_t X = kLocalSandboxLoadError;
  // Rows: the loading content's kind; columns: the loaded content's kind.
  const int32_t expected[6][6] = {
      {0, 0, 0, 0, 0, X}, {0, 0, X, 0, 0, X}, {0, X, 0, 0, 0, X},
      {0, 0, 0, 0, 0, X}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
  };
  for (int32_t loading = 0; loading < 6; ++loading) {
    for (int32_t loaded = 0; loaded < 6; ++loaded) {
      EXPECT_EQ(checkMovieLoad(kinds[loading], kinds[loaded]), expected[loading][loaded])
          << sandboxTypeName(loading) << " loading " << sandboxTypeName(loaded);
      // The local file callout's own operation answers 0 even for the pairs that the matrix stops,
      // so the error number must not be expected from it.
      EXPECT_EQ(callout(kSandboxLocalWithFile)->canLoadDecision(kinds[loading], kinds[loaded]), 0);
    }
  }
  // A missing loader does not pass as a permitted one: application content is still stopped. A
  // missing loaded content gives 0.
  EXPECT_EQ(checkMovieLoad(nullptr, kinds[kSandboxApplication]), X);
  EXPECT_EQ(checkMovieLoad(kinds[kSandboxRemote], nullptr), 0);
}

TEST_F(SecurityDecisionCalloutTest, UrlMatchesOfTheApplicationDomain) {
  // The scheme is compared without regard to case and up to its colon. So "APP:/x" and the bare
  // "app:" match, while "app-storage:/x" does not, although it begins with the same three letters.
  const struct Case {
    const char* url;
    int32_t answer;
  } cases[] = {
      {"app:/main.swf", 1},  {"APP:/x", 1},
      {"App:/y/z.swf", 1},   {"app:", 1},
      {"app-storage:/x", 0}, {"http://app.example/", 0},
      {"file:///app/", 0},   {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callout(kSandboxApplication)->urlMatchDecision(domain(kSandboxApplication), c.url, true),
              c.answer)
        << c.url;
  // 2 is a third answer beside 1 for a match and 0 for a mismatch. The URL here would match, so it
  // is the domain asked about that leaves the question open.
  EXPECT_EQ(callout(kSandboxApplication)->urlMatchDecision(domain(kSandboxRemote), "app:/x", true), 2)
      << "other domains: undecided";
  EXPECT_EQ(callout(kSandboxLocalWithFile)->urlMatchDecision(domain(kSandboxLocalWithFile), "app:/x", true),
            2);
  EXPECT_EQ(callout(kSandboxRuntime)->urlMatchDecision(domain(kSandboxRuntime), "app:/x", true), 2);
  // The same rule seen through the domain, where the callout's 1 and 0 arrive as true and false.
  EXPECT_TRUE(domain(kSandboxApplication)->matchesUrl("APP:/other.swf", true));
  EXPECT_FALSE(domain(kSandboxApplication)->matchesUrl("app-storage:/data.swf", true));
  // A second app: URL yields the very same domain object, so domains of application content can be
  // compared by pointer.
  EXPECT_EQ(make("app:/second.swf")->getSecurityDomain(0), domain(kSandboxApplication))
      << "one application domain";
}

TEST_F(SecurityDecisionCalloutTest, ApplicationContentAnswersItsOwnSettings) {
  // Both value fields are compared for each name, whatever its kind, so the field that a kind does
  // not use is expected at false or 0. "windowlessDisable" and "somethingElse" agree in both
  // fields and differ in kind alone: one is answered with false, the other with undefined, and
  // both calls still return true.
  const struct Case {
    const char* name;
    SettingValue::Kind kind;
    bool boolean;
    double number;
  } cases[] = {
      {"allow", SettingValue::Kind::Boolean, true, 0},
      {"always", SettingValue::Kind::Boolean, true, 0},
      {"defaultalways", SettingValue::Kind::Boolean, true, 0},
      {"p2pallow", SettingValue::Kind::Boolean, true, 0},
      {"p2palways", SettingValue::Kind::Boolean, true, 0},
      {"klimit", SettingValue::Kind::Number, false, -2},
      {"defaultklimit", SettingValue::Kind::Number, false, -2},
      {"windowlessDisable", SettingValue::Kind::Boolean, false, 0},
      {"somethingElse", SettingValue::Kind::Undefined, false, 0},
  };
  SecurityDecisionCallout* app = callout(kSandboxApplication);
  for (const Case& c : cases) {
    // Starting from a string shows that the call really writes the value, as none of the expected
    // kinds is a string.
    SettingValue value = SettingValue::string("untouched");
    EXPECT_TRUE(app->getSettingDecision(kinds[kSandboxApplication], c.name, &value)) << c.name;
    EXPECT_EQ(value.kind, c.kind) << c.name;
    EXPECT_EQ(value.booleanValue, c.boolean) << c.name;
    EXPECT_EQ(value.numberValue, c.number) << c.name;
    // A refusal must leave the caller's value alone, so the text has to survive the call.
    SettingValue other = SettingValue::string("untouched");
    EXPECT_FALSE(app->getSettingDecision(kinds[kSandboxRemote], c.name, &other)) << "other content asks";
    EXPECT_EQ(other.text, "untouched");
    EXPECT_FALSE(
        callout(kSandboxLocalTrusted)->getSettingDecision(kinds[kSandboxLocalTrusted], c.name, &other));
    EXPECT_FALSE(callout(kSandboxRuntime)->getSettingDecision(kinds[kSandboxRuntime], c.name, &other));
  }
  const SettingValue value = SettingValue::boolean(false);
  // True means that the callout has dealt with the write, as it does for reads; the local file and
  // runtime callouts return false for the same name.
  EXPECT_TRUE(app->setSettingDecision(kinds[kSandboxApplication], "allow", value, 0)) << "writes are dropped";
  EXPECT_FALSE(
      callout(kSandboxLocalWithFile)->setSettingDecision(kinds[kSandboxLocalWithFile], "allow", value, 0));
  EXPECT_FALSE(callout(kSandboxRuntime)->setSettingDecision(kinds[kSandboxRuntime], "allow", value, 0));
}

TEST_F(SecurityDecisionCalloutTest, NamesOfConnectionsAndStorage) {
  // The index picks the name: 0 for the connection, 1 for the storage folder, 2 for the extra
  // name. The storage root is a fixed text and does not come from the host.
  host.names[0] = "app.connection";
  host.names[1] = "app.folder";
  host.names[2] = "app.extra";
  SecurityDecisionCallout* app = callout(kSandboxApplication);
  SecurityContext* content = kinds[kSandboxApplication];
  EXPECT_EQ(app->connectionDomainName(content), "app.connection");
  EXPECT_EQ(app->storageFolderName(content, "so"), "app.folder");
  EXPECT_EQ(app->storageRootName(content, "so"), "#SharedObjects");
  EXPECT_EQ(app->storageExtraName(content), "app.extra");
  // The host's names are still set here, so the missing answers follow from the content passed in,
  // not from the callout asked.
  for (SecurityContext* other : {kinds[kSandboxRemote], kinds[kSandboxRuntime]}) {
    EXPECT_EQ(app->connectionDomainName(other), std::nullopt);
    EXPECT_EQ(app->storageFolderName(other, "so"), std::nullopt);
    EXPECT_EQ(app->storageRootName(other, "so"), std::nullopt);
    EXPECT_EQ(app->storageExtraName(other), std::nullopt);
  }
  SecurityDecisionCallout* local = callout(kSandboxLocalWithFile);
  EXPECT_EQ(local->connectionDomainName(kinds[kSandboxLocalWithFile]), std::nullopt);
  EXPECT_EQ(local->storageFolderName(kinds[kSandboxLocalWithFile], "so"), std::nullopt);
  EXPECT_EQ(local->storageRootName(kinds[kSandboxLocalWithFile], "so"), std::nullopt);
  EXPECT_EQ(local->storageExtraName(kinds[kSandboxLocalWithFile]), std::nullopt);

  // The two parts of the identity are joined with a dot after "runtime#", so "com.example" and
  // "pub" give "runtime#com.example.pub". The dot belongs to the second part: without the first it
  // stays, as in "runtime#.pub". With neither part the fixed name "runtime##runtime" is used.
  const struct Identity {
    std::optional<std::string> a, b;
    const char* name;
  } identities[] = {
      {std::nullopt, std::nullopt, "runtime##runtime"},
      {"", "", "runtime##runtime"},
      {"com.example", std::nullopt, "runtime#com.example"},
      {"com.example", "pub", "runtime#com.example.pub"},
      {std::nullopt, "pub", "runtime#.pub"},
  };
  SecurityDecisionCallout* runtime = callout(kSandboxRuntime);
  for (const Identity& i : identities) {
    // Both parts are set anew in each round, so nothing is left over from the previous case when
    // the name is asked for.
    host.identity[0] = i.a;
    host.identity[1] = i.b;
    EXPECT_EQ(runtime->connectionDomainName(kinds[kSandboxRuntime]), i.name);
  }
  // Runtime content has a name of its own for connections but none for storage, even with an
  // identity and the three names set in the host.
  EXPECT_EQ(runtime->storageFolderName(kinds[kSandboxRuntime], "so"), std::nullopt);
  EXPECT_EQ(runtime->storageRootName(kinds[kSandboxRuntime], "so"), std::nullopt);
  EXPECT_EQ(runtime->storageExtraName(kinds[kSandboxRuntime]), std::nullopt);
}

}  // namespace
}  // namespace player::test
