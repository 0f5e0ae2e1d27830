// The context table: sandbox kinds of URLs, domain identity, the lookups'
// refusals, the dynamic, import and copy makers, and the lists that let
// their objects go.
#include "player/security/SecurityContextTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gc/collector/GC.h"
#include "player/security/tests/SecurityFixture.h"
#include "player/testsupport/ScriptEventJournal.h"

namespace player::test {
namespace {

using SecurityContextTableTest = SecurityTest;

// Exercises the table that turns URLs into security contexts and the domains they share. The tests
// look up or make contexts under varied versions, sandbox requests, owners and movies, then
// compare pointers: the same pointer means a context or domain was found again, a different one
// that it was made anew. Contexts a test needs are held through security().keep, while the
// collection test drops them on purpose to see the lists empty. Globals and host answers must be
// set before the lookup that reads them, and a table holding a movie from a test's frame is
// detached before that frame ends.
TEST_F(SecurityContextTableTest, SandboxKindsOfUrls) {
  // Each row lists the inputs and the expected sandbox. For a file URL under enforcement, request
  // 1 gives localWithFile and request 2 localWithNetwork, unless trust steps in. Playback 3 trusts
  // the version 7 row but not the version 8 one, and file trust 3 lifts a file URL but not the
  // app-storage one.
  const struct Case {
    const char* url;
    int32_t version;
    int32_t request;
    bool enforced;
    int32_t playback;  // the globals' override
    int32_t fileTrust;
    int32_t kind;
  } cases[] = {
      {"http://a.example/m.swf", 10, 1, true, 0, 0, kSandboxRemote},
      {"https://a.example/m.swf", 10, 2, false, 0, 0, kSandboxRemote},
      {"ftp://a.example/m.swf", 10, 1, true, 0, 0, kSandboxRemote},
      {"file:///m/a.swf", 10, 1, false, 0, 0, kSandboxLocalTrusted},
      {"file:///m/a.swf", 10, 2, false, 0, 0, kSandboxLocalTrusted},
      {"file:///m/a.swf", 10, 2, true, 0, 0, kSandboxLocalWithNetwork},
      {"file:///m/a.swf", 10, 1, true, 0, 0, kSandboxLocalWithFile},
      {"file:///m/a.swf", 7, 1, true, 3, 0, kSandboxLocalTrusted},
      {"file:///m/a.swf", 8, 1, true, 3, 0, kSandboxLocalWithFile},
      {"file:///m/a.swf", 10, 2, true, 0, 3, kSandboxLocalTrusted},
      {"app:/main.swf", 10, 1, true, 0, 0, kSandboxApplication},
      {"app:/main.swf", 10, 1, false, 0, 0, kSandboxApplication},
      {"app-storage:/data.swf", 10, 1, false, 0, 0, kSandboxLocalTrusted},
      {"app-storage:/data.swf", 10, 1, true, 0, 3, kSandboxLocalWithFile},
      {"app-storage:/data.swf", 10, 2, true, 0, 0, kSandboxLocalWithNetwork},
  };
  for (const Case& c : cases) {
    // Each row needs its own switch value although the previous decision has locked the switch;
    // enforce() still has to take effect here.
    enforce(c.enforced);
    globals.localPlaybackOverride = c.playback;
    host.file = c.fileTrust;
    EXPECT_EQ(table().sandboxTypeForUrl(resolved(c.url), c.version, c.request), c.kind)
        << c.url << " v" << c.version << " request " << c.request << (c.enforced ? " enforced" : "");
    EXPECT_TRUE(globals.localSecurityEnforcement.m_locked) << "the decision locks the switch";
  }
}

TEST_F(SecurityContextTableTest, TrustedLocalPathsAndThePlaybackSetting) {
  const net::UrlResolution url = resolved("file:///m/a.swf");
  EXPECT_FALSE(table().isTrustedLocalPath(url));
  // The conditions are added one at a time so that each answer has a single cause: the settings
  // answer needs the switch and unrestricted local content, while the file manager's answer
  // overrides the restriction left on from the step before.
  host.settings = 3;
  EXPECT_FALSE(table().isTrustedLocalPath(url)) << "the settings answer counts only with the switch";
  globals.trustedPathSwitch = true;
  EXPECT_TRUE(table().isTrustedLocalPath(url));
  host.restricted = true;
  EXPECT_FALSE(table().isTrustedLocalPath(url)) << "nor while local content is restricted";
  host.file = 3;
  EXPECT_TRUE(table().isTrustedLocalPath(url)) << "the file manager's answer always counts";

  host.playback = 3;
  EXPECT_EQ(table().localPlaybackSetting(), 3);
  // A nonzero override wins over the host: with the host still answering 3, the result becomes 1.
  globals.localPlaybackOverride = 1;
  EXPECT_EQ(table().localPlaybackSetting(), 1);
}

TEST_F(SecurityContextTableTest, EnforcementIsLockedByTheFirstDecision) {
  enforce(true);
  // Any sandbox decision locks the switch, even for a remote URL whose kind does not depend on it.
  // The later set(false) is therefore ignored.
  make("http://a.example/m.swf");
  globals.localSecurityEnforcement.set(false);
  EXPECT_TRUE(globals.localSecurityEnforcement.m_enforce);
  // Without enforcement this URL would be localTrusted, so the name shows the locked value in use.
  // The std::string makes the comparison one of text rather than of pointers.
  EXPECT_EQ(make("file:///m/late.swf")->sandboxTypeName(), std::string("localWithFile"));
}

TEST_F(SecurityContextTableTest, DomainIdentityByVersionAndScheme) {
  // Slot 2 holds the exact domain, slot 1 the loose one, and slot 0 gives whichever the context
  // uses. The three movies differ in path, scheme and version, which shows that scheme and host
  // separate exact domains while the path and versions 8 and 9 do not.
  SecurityContext* plain8 = make("http://h.example/a.swf", 8);
  SecurityContext* secure8 = make("https://h.example/b.swf", 8);
  SecurityContext* other8 = make("http://h.example/c.swf", 9);
  EXPECT_NE(plain8->getSecurityDomain(2), secure8->getSecurityDomain(2)) << "http and https differ in v8";
  EXPECT_EQ(plain8->getSecurityDomain(2), other8->getSecurityDomain(2)) << "one host, one domain";
  EXPECT_EQ(plain8->getSecurityDomain(1), nullptr);
  EXPECT_EQ(plain8->getSecurityDomain(0), plain8->getSecurityDomain(2));

  SecurityContext* plain6 = make("http://h6.example/a.swf", 6);
  // The scheme splits the exact domains of version 6 as well, but its loose domain is shared
  // between http and https, and slot 0 points to that loose one.
  SecurityContext* secure6 = make("https://h6.example/b.swf", 6);
  ASSERT_NE(plain6->getSecurityDomain(1), nullptr) << "v6 has two domains";
  EXPECT_FALSE(plain6->getSecurityDomain(1)->isExact());
  EXPECT_EQ(plain6->getSecurityDomain(1), secure6->getSecurityDomain(1)) << "one loose domain";
  EXPECT_NE(plain6->getSecurityDomain(2), secure6->getSecurityDomain(2));
  EXPECT_FALSE(plain6->usesExactDomain());
  EXPECT_EQ(plain6->getSecurityDomain(0), plain6->getSecurityDomain(1));

  SecurityContext* seven = make("http://h7.example/a.swf", 7);
  EXPECT_EQ(seven->getSecurityDomain(1), nullptr) << "v7 has one domain";
  EXPECT_TRUE(seven->usesExactDomain());
  EXPECT_NE(make("http://elsewhere.example/a.swf", 8)->getSecurityDomain(2), plain8->getSecurityDomain(2));

  SecurityContext* ui = security().privileged();
  EXPECT_TRUE(ui->isPrivileged());
  EXPECT_EQ(ui->version(), 7);
  // Ignored for the player-UI context, unlike the ordinary context further down, which takes
  // version 5 from the same call.
  ui->setVersion(5);
  EXPECT_EQ(ui->version(), 7) << "the player-UI context keeps its version";
  EXPECT_TRUE(ui->usesExactDomain());
  EXPECT_EQ(table().getPlayerUIContext(), ui);
  EXPECT_EQ(table().getContextForUrl(TestSecurityContexts::kPlayerUIUrl, 10), ui);
  EXPECT_NE(make("http://ui.plumo.invalid/other.swf")->getSecurityDomain(2), ui->getSecurityDomain(2))
      << "the privileged domain takes only the player-UI URL";

  SecurityContext* tenth = make("http://h10.example/a.swf", 10);
  EXPECT_TRUE(tenth->getExactSettings());
  tenth->setVersion(5);
  EXPECT_EQ(tenth->version(), 5);
  tenth->setVersion(8);
  // The value is set to false before the lock, so the ignored set(true) afterwards can be told
  // apart from the default, which is true for version 10.
  tenth->setExactSettings(false);
  tenth->lockExactSettings();
  tenth->setExactSettings(true);
  EXPECT_FALSE(tenth->getExactSettings()) << "a set is ignored once locked";
}

TEST_F(SecurityContextTableTest, LookupsRefuseTheOtherLocalSandboxAndTheOtherLanguage) {
  enforce(true);
  SecurityContext* network = make("file:///m/net.swf", 10, kLocalWithNetwork);
  ASSERT_EQ(network->sandboxType(), kSandboxLocalWithNetwork);
  SecurityContextTable::ContextRequest request;
  request.version = 10;
  request.sandboxRequest = kLocalWithoutNetwork;
  // The URL exists, but with the other local sandbox. The lookup answers null instead of making a
  // second context or changing the sandbox of the first.
  EXPECT_EQ(table().getContext("file:///m/net.swf", request), nullptr);
  request.sandboxRequest = kLocalWithNetwork;
  EXPECT_EQ(table().getContext("file:///m/net.swf", request), network);

  SecurityContext* file = make("file:///m/file.swf", 10, kLocalWithoutNetwork);
  // The request still asks for network access from the step above, so this is the same refusal in
  // the opposite direction.
  EXPECT_EQ(table().getContext("file:///m/file.swf", request), nullptr);
  request.isAS3 = true;
  request.sandboxRequest = kLocalWithoutNetwork;
  EXPECT_EQ(table().getContext("file:///m/file.swf", request), nullptr)
      << "ActionScript 3 asked of a v10 AS2 one";
  request.isAS3 = false;
  // Raising the version keeps the context and updates it in place: the pointer is the same and its
  // version goes from 10 to 12.
  request.version = 12;
  EXPECT_EQ(table().getContext("file:///m/file.swf", request), file);
  EXPECT_EQ(file->version(), 12) << "a lower version is raised";
}

TEST_F(SecurityContextTableTest, OwnersAndMoviesOfTheirOwnGetNewDomains) {
  SecurityContext* shared = make("http://own.example/a.swf");
  FakeMovie loner;
  // The flag sits on the movie, not in the request. The URL has the same host as the shared
  // context and would otherwise join its domain.
  loner.ownSecurityDomain = true;
  SecurityContextTable::ContextRequest request;
  request.version = 10;
  request.movie = asMovie(&loner);
  SecurityContext* alone = security().keep(table().getContext("http://own.example/b.swf", request));
  EXPECT_NE(alone->getSecurityDomain(0), shared->getSecurityDomain(0))
      << "a movie that asks for its own domain";

  int ownerA = 0, ownerB = 0;
  request.movie = nullptr;
  // With the restriction on, the owner becomes part of a domain's identity: ownerA gets a new one,
  // ownerB another, and a further URL for ownerA finds the first again. Only the addresses of the
  // two ints serve as owners.
  request.ownerRestricted = true;
  request.owner = &ownerA;
  SecurityContext* a = security().keep(table().getContext("http://own.example/c.swf", request));
  EXPECT_NE(a->getSecurityDomain(0), shared->getSecurityDomain(0));
  EXPECT_EQ(table().domainOwner(a->getSecurityDomain(0)), &ownerA);
  request.owner = &ownerB;
  SecurityContext* b = security().keep(table().getContext("http://own.example/d.swf", request));
  EXPECT_NE(b->getSecurityDomain(0), a->getSecurityDomain(0)) << "another owner, another domain";
  request.owner = &ownerA;
  SecurityContext* again = security().keep(table().getContext("http://own.example/e.swf", request));
  EXPECT_EQ(again->getSecurityDomain(0), a->getSecurityDomain(0)) << "the same owner's domain is found";
  EXPECT_EQ(table().getContext("http://own.example/c.swf", request), a);
  // The URL already has a context, but it belongs to ownerA, so the lookup for ownerB must not
  // return it.
  request.owner = &ownerB;
  request.skipSearch = false;
  EXPECT_NE(table().getContext("http://own.example/c.swf", request), a) << "an owner-restricted lookup";
  // The movie lives on this frame: its handle is released before it goes.
  table().detachAll();
}

TEST_F(SecurityContextTableTest, TheHostPageContextBecomesTheMoviesOwn) {
  enforce(true);
  // A host page context starts out restricted and without a movie of its own; asking for it twice
  // gives the same object.
  SecurityContext* page = security().keep(table().getHostPageContext("file:///m/page.swf"));
  ASSERT_TRUE(page->isRestricted());
  EXPECT_EQ(page->sandboxType(), kSandboxLocalWithFile);
  EXPECT_EQ(table().getHostPageContext("file:///m/page.swf"), page);
  FakeMovie movie;
  SecurityContextTable::ContextRequest request;
  request.version = 9;
  request.sandboxRequest = kLocalWithNetwork;
  request.movie = asMovie(&movie);
  // Because the context is still restricted, the movie's lookup takes it over instead of refusing
  // the other sandbox: the version, sandbox and player are filled in and the restriction ends. An
  // ordinary context with the wrong local sandbox would have given null.
  EXPECT_EQ(table().getContext("file:///m/page.swf", request), page);
  EXPECT_FALSE(page->isRestricted());
  EXPECT_EQ(page->version(), 9);
  EXPECT_EQ(page->sandboxType(), kSandboxLocalWithNetwork);
  EXPECT_EQ(page->getScriptPlayer(), asMovie(&movie));
  // Taking over the page context adds exactly one hold on the movie, which detachAll must release
  // while the movie still exists.
  EXPECT_EQ(movie.handle.references, 1);
  table().detachAll();  // before the movie on this frame goes
}

TEST_F(SecurityContextTableTest, DynamicChildrenCountUp) {
  SecurityContext* parent = make("http://d.example/p.swf", 9);
  // These two children only use up ids 1 and 2, so that the third has a known number in its URL
  // text.
  security().keep(table().makeDynamicContext(parent, false, false, nullptr));
  security().keep(table().makeDynamicContext(parent, false, false, nullptr));
  ASSERT_EQ(table().nextDynamicId(), 3);
  SecurityContext* child = security().keep(table().makeDynamicContext(parent, true, true, nullptr));
  EXPECT_STREQ(child->urlText(), "http://d.example/p.swf/[[DYNAMIC]]/3");
  EXPECT_EQ(table().nextDynamicId(), 4);
  EXPECT_EQ(child->version(), 9);
  EXPECT_TRUE(child->isDynamic());
  EXPECT_TRUE(child->isAS3());
  EXPECT_TRUE(child->delegates());
  EXPECT_EQ(child->parent(), parent);
  // The child shares its parent's exact domain and reports the parent's URL as its effective one;
  // the numbered text serves only to tell it from its siblings.
  EXPECT_EQ(child->getSecurityDomain(2), parent->getSecurityDomain(2));
  EXPECT_EQ(child->getSecurityDomain(1), nullptr);
  EXPECT_STREQ(child->effectiveUrlText(), "http://d.example/p.swf");

  // Version 0 with a URL that nobody has loaded yields a dynamic context of version 5, while the
  // parent's known URL returns the existing context.
  SecurityContext* found = table().getContextForUrl("http://nobody.example/x.swf", 0);
  security().keep(found);
  EXPECT_TRUE(found->isDynamic());
  EXPECT_EQ(found->version(), 5);
  EXPECT_EQ(table().getContextForUrl("http://d.example/p.swf", 0), parent);

  // The copy has the same URL as its parent and shares its domain, so a lookup that did not skip
  // copies could hand out either of them.
  SecurityContext* copy = security().keep(table().copyContext(parent));
  EXPECT_TRUE(copy->isCopy());
  EXPECT_EQ(copy->original(), parent);
  EXPECT_EQ(copy->getSecurityDomain(2), parent->getSecurityDomain(2));
  EXPECT_EQ(table().getContextForUrl("http://d.example/p.swf", 0), parent) << "lookups skip copies";
}

// A movie whose main timeline lost its root leaves the lookups; its context
// still names it, and another movie's context stays listed.
TEST_F(SecurityContextTableTest, ARemovedMoviesContextIsNotFoundAgain) {
  FakeMovie gone, stays;
  SecurityContextTable::ContextRequest request;
  request.version = 10;
  request.movie = asMovie(&gone);
  SecurityContext* goneContext = security().keep(table().getContext("http://rm.example/a.swf", request));
  request.movie = asMovie(&stays);
  SecurityContext* staysContext = security().keep(table().getContext("http://rm.example/b.swf", request));
  // Removal only unlists the context for lookups. The context held here still names its movie, so
  // code that already has it keeps working, while a new load must not inherit it.
  table().remove(asMovie(&gone));
  request.movie = nullptr;
  SecurityContext* fresh = security().keep(table().getContext("http://rm.example/a.swf", request));
  EXPECT_NE(fresh, goneContext) << "a load of the same URL gets a fresh context";
  EXPECT_EQ(table().getContext("http://rm.example/b.swf", request), staysContext);
  EXPECT_EQ(goneContext->getScriptPlayer(), asMovie(&gone));
  table().detachAll();  // before the movies on this frame go
}

TEST_F(SecurityContextTableTest, LegacyContextsAndForgottenDisplayObjects) {
  SecurityContext* legacy = security().keep(table().getLegacyContext("http://legacy.example/l.swf"));
  EXPECT_EQ(legacy->version(), 5);
  EXPECT_FALSE(legacy->isRestricted());
  EXPECT_NE(legacy->getSecurityDomain(1), nullptr) << "version 5 has a loose domain";
  EXPECT_EQ(legacy->getSecurityDomain(0), legacy->getSecurityDomain(1));
  EXPECT_FALSE(table().isPlayerUIUrl(nullptr));

  // Stand-ins of display objects: only their addresses are compared.
  auto* gone = reinterpret_cast<SObject*>(uintptr_t{0x40});
  auto* stays = reinterpret_cast<SObject*>(uintptr_t{0x80});
  SecurityContext* other = make("http://legacy.example/m.swf");
  legacy->setDisplayRoot(gone);
  other->setDisplayRoot(stays);
  // Only the context whose display root equals the given address loses it; the other root must
  // survive the walk.
  table().forgetDisplayObject(gone);
  EXPECT_EQ(legacy->displayRoot(), nullptr) << "no movie: no root to move to";
  EXPECT_EQ(other->displayRoot(), stays);
  // The made-up address is taken back before teardown, when something might follow it.
  other->setDisplayRoot(nullptr);
}

// The import pattern's match ends, as python3's re.X finds them.
std::vector<int> pythonMatchEnds(const std::vector<std::string>& urls) {
  char path[] = "/tmp/import_urls_XXXXXX";
  // mkstemp creates the file and writes its final name into the array, which is why path is a
  // writable array and not a pointer to a literal.
  const int fd = mkstemp(path);
  // Here and when popen fails the result is empty, and the caller's size assertion then reports
  // it.
  if (fd < 0) return {};
  close(fd);
  {
    // The inner block closes the stream, which flushes the URLs to disk before python3 opens the
    // file.
    std::ofstream out(path);
    for (const std::string& url : urls) out << url << "\n";
  }
  // The script prints one number per line, the end of the match or -1. Writing chr(10) avoids a
  // backslash escape, which both the C++ literal and the shell's quotes would process.
  const std::string command = std::string(
                                  "python3 -c \"import re,sys\n"
                                  "p = re.compile(r'^ ( [A-Za-z0-9]+ : /* ) [^/]+ /', re.X)\n"
                                  "for line in open(sys.argv[1]):\n"
                                  "    m = p.match(line.rstrip(chr(10)))\n"
                                  "    print(m.end() if m else -1)\" ") +
                              path;
  std::vector<int> ends;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    int end = 0;
    while (fscanf(pipe, "%d", &end) == 1) ends.push_back(end);
    pclose(pipe);
  }
  unlink(path);
  return ends;
}

TEST_F(SecurityContextTableTest, ImportContextsMatchThePatternAsPythonDoes) {
  const struct Pair {
    const char* importer;
    const char* library;
  } pairs[] = {
      {"http://a.example/movies/main.swf", "http://lib.example/shared/lib.swf"},
      {"https://a.example/x.swf", "http://b.example/y/z.swf"},
      {"file:///m/main.swf", "http://lib.example/lib.swf"},
      {"http://a.example/main.swf", "lib.swf"},
      {"rtmp://media.example/app/", "http://lib.example/l.swf"},
      {"http://a.example", "http://lib.example/l.swf"},
      {"a:/h/x.swf", "http://lib.example/l.swf"},
      {"ab:/h/x.swf", "http://lib.example/l.swf"},
      {"http://a.example/main.swf", "ftp://lib.example/l.swf"},
      {"ht-tp://a.example/x.swf", "http://lib.example/l.swf"},
  };
  // Importer and library are pushed in turn, so pair i has its two results at 2i and 2i + 1.
  std::vector<std::string> urls;
  for (const Pair& p : pairs) {
    urls.push_back(p.importer);
    urls.push_back(p.library);
  }
  const std::vector<int> ends = pythonMatchEnds(urls);
  // Has to stop the test: the loop below indexes ends by position, and a short answer would read
  // past its end.
  ASSERT_EQ(ends.size(), urls.size()) << "python3 answered";
  for (size_t i = 0; i < std::size(pairs); ++i) {
    const Pair& p = pairs[i];
    const int a = ends[2 * i], b = ends[2 * i + 1];
    SecurityContext* importer = make(p.importer, 10);
    ASSERT_NE(importer, nullptr) << p.importer;
    const std::string importerText = importer->urlText();
    SecurityContext* imported =
        security().keep(table().makeImportContext(importer, p.library, true, nullptr));
    // The table matches the importer's own URL text, which the resolver may
    // have brought to canonical form: the python oracle read the given one.
    if (importerText != p.importer) continue;
    // Both URLs must match with an end above 4, otherwise no context is made. The -1 of a failed
    // match falls under this too, as for a library without a scheme or a scheme containing a
    // hyphen. The one-letter scheme in the table ends at 5 and just passes.
    if (a <= 4 || b <= 4) {
      EXPECT_EQ(imported, nullptr) << p.importer << " " << p.library;
      continue;
    }
    ASSERT_NE(imported, nullptr) << p.importer << " " << p.library;
    // The importer's part up to its match end, the marker, then the library from its own match
    // end; p.library + b is pointer arithmetic. In the first pair the ends are 17 and 19, so the
    // importer's scheme and host are followed by the marker and shared/lib.swf.
    const std::string expected = std::string(p.importer, size_t(a)) + "[[IMPORT]]/" + (p.library + b);
    EXPECT_EQ(imported->urlText(), expected);
    // The generated text identifies the context, while the effective URL stays the library's real
    // one. The domain comes from the importer.
    EXPECT_STREQ(imported->effectiveUrlText(), p.library);
    EXPECT_TRUE(imported->hasAltUrl());
    EXPECT_TRUE(imported->isAS3());
    EXPECT_TRUE(imported->isDynamic());
    EXPECT_EQ(imported->version(), 10);
    EXPECT_EQ(imported->getSecurityDomain(2), importer->getSecurityDomain(2));
    // The second call passes false where the first passed true and still gets the existing
    // context, so that flag does not take part in the search.
    EXPECT_EQ(table().makeImportContext(importer, p.library, false, nullptr), imported) << "found again";
  }
}

TEST_F(SecurityContextTableTest, OwnersClassicGlobalsAndRemoteDomains) {
  SecurityContext* a = make("http://g1.example/a.swf");
  SecurityContext* b = make("http://g2.example/b.swf");
  int ownerA = 0;
  // The owner is set through the context but read back from its domain, so it covers whatever
  // shares that domain.
  a->setOwner(&ownerA);
  EXPECT_EQ(table().domainOwner(a->getSecurityDomain(0)), &ownerA);
  EXPECT_EQ(table().domainOwner(b->getSecurityDomain(0)), nullptr);

  SecurityDomain* remote = table().remoteDomainForUrl("http://g1.example/other.xml");
  EXPECT_EQ(remote, a->getSecurityDomain(2));
  // No context was made for this host, yet both paths give one domain. The file and app URLs below
  // have no remote domain and give null.
  EXPECT_EQ(table().remoteDomainForUrl("ftp://files.example/x"),
            table().remoteDomainForUrl("ftp://files.example/y"));
  EXPECT_EQ(table().remoteDomainForUrl("file:///x.xml"), nullptr);
  EXPECT_EQ(table().remoteDomainForUrl("app:/x.xml"), nullptr);

  // Starting at -1 proves that the call writes the count even when it finds nothing and returns
  // null.
  int32_t count = -1;
  EXPECT_EQ(table().collectClassicGlobals(&count), nullptr);
  EXPECT_EQ(count, 0);
  SecurityContext* ui = security().privileged();
  gc::RCObject* globalA = nullptr;
  gc::RCObject* globalUI = nullptr;
  inCore([&] {
    globalA = new (gc) ScriptStandIn("global", nullptr);
    globalUI = new (gc) ScriptStandIn("global", nullptr);
    a->getSecurityDomain(0)->setClassicGlobal(globalA);
    ui->getSecurityDomain(0)->setClassicGlobal(globalUI);
    gc::RCObject** all = table().collectClassicGlobals(&count);
    // A failed assertion returns from the lambda only, which is enough here to avoid reading
    // entries that do not exist.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(all[0], globalA);
    EXPECT_EQ(all[1], globalUI);
    // Clearing is selective: the ordinary domain loses its global, but the privileged one must
    // come through with the same object.
    table().clearClassicGlobals();
    EXPECT_EQ(a->classicGlobal(), nullptr);
    EXPECT_EQ(ui->classicGlobal(), globalUI) << "the privileged domain keeps its global";
  });
}

// Made in a frame of its own, so no pointer to them stays on the stack.
__attribute__((noinline)) void loadMovieContexts(SecurityContextTable& table, ScriptPlayer* movie) {
  SecurityContextTable::ContextRequest request;
  request.version = 6;
  request.movie = movie;
  // The results are not kept anywhere but in the table, so the table's lists alone can lead to
  // them. Of the three contexts, the copy is made without passing the movie, which fits the two
  // holds counted later.
  SecurityContext* context = table.getContext("http://gone.example/movie.swf", request);
  table.makeDynamicContext(context, true, false, movie);
  table.copyContext(context);
}

// A collector that collects, and only when the test says: the test counts
// the contexts' holds on their movie before its own collection, which a
// stressed collection in between would take.
class SecurityCollectionTest : public SecurityTest {
 protected:
  SecurityCollectionTest() {
    // Set in the constructor so that the values are in place before the fixture's SetUp and the
    // test body run.
    mode = gc::kGCModeFull;
    config.gcStressInterval = 0;
  }
};

TEST_F(SecurityCollectionTest, DroppedContextsAndDomainsAreCollected) {
  FakeMovie movie;
  inCore([&] { loadMovieContexts(table(), asMovie(&movie)); });
  // Shows that the lists were filled in the first place; without it the null checks after the
  // collection would also pass on an empty table.
  ASSERT_NE(table().firstContext(), nullptr);
  ASSERT_NE(table().firstDomain(), nullptr);
  EXPECT_EQ(movie.handle.references, 2);
  inCore([&] {
    // Old pointers left in dead stack slots could keep the contexts alive, so they are overwritten
    // right before the collection.
    gc::test::clobberStack();
    gc->collect(false);
  });
  EXPECT_EQ(table().firstContext(), nullptr);
  EXPECT_EQ(table().firstDomain(), nullptr);
  EXPECT_EQ(movie.handle.references, 0) << "the contexts release their movie";
}

TEST_F(SecurityContextTableTest, TheTableDetachesItsSurvivorsAtTeardown) {
  FakeMovie movie;
  SecurityContextTable::ContextRequest request;
  request.version = 10;
  request.movie = asMovie(&movie);
  // The opposite of the collection test: keep() holds the context, so it outlives detachAll and
  // its state can still be examined.
  SecurityContext* survivor = security().keep(table().getContext("http://stays.example/m.swf", request));
  SecurityDomain* domain = survivor->getSecurityDomain(0);
  table().detachAll();
  EXPECT_EQ(table().firstContext(), nullptr);
  // Context and domain both lose their way back to the table, so neither can reach it after it is
  // gone, and the hold on the movie is released although the context itself lives on.
  EXPECT_EQ(survivor->table(), nullptr);
  EXPECT_EQ(domain->table(), nullptr);
  EXPECT_EQ(movie.handle.references, 0);
}

}  // namespace
}  // namespace player::test
