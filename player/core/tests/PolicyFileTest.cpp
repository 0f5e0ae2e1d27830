// PolicyFile: the table of policy texts and requests with their verdicts,
// the meta-policy header and site-control combinations, the scope and URL
// rules, and the cross-check that no text xmllint finds not well-formed is
// ever a valid policy file here.
#include "player/core/PolicyFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

#include "base/tests/ExternalTool.h"
#include "player/core/tests/PolicyFileFixture.h"

namespace player::test {
namespace {

// Adds nothing to its base; it gives these tests their own suite name. gtest builds a new fixture
// object for each test, so the log and the owned files start empty every time.
class PolicyFileTest : public PolicyFileTestBase {};

// The arguments of one PolicyFile::grants call and the verdict expected from it. headers matter to
// the kGrantHeaders rows; the kGrantAccess rows leave them empty.
struct Request {
  int32_t kind;
  const char* requester;
  // True is the harder case: over https a grant without a secure attribute refuses a requester
  // with true and accepts the same one with false.
  bool insecure;
  std::vector<std::string> headers;
  // 0 in the rows that expect a URL file to grant something, since such a file refuses port 80
  // even under domain "*". Rows for socket files carry the port the requester wants to reach.
  int32_t port;
  bool granted;
};

// One text read from one URL, then asked several requests. text is a borrowed pointer: rows that
// use c_str() rely on the strings declared above the table outliving it.
struct VerdictCase {
  const char* name;
  // Part of the input, not a label: scheme and port change how the same text is read. Each row
  // needs a host of its own, because the meta-policy is kept in the host's domain and would
  // otherwise carry over to a later row.
  const char* fileUrl;
  const char* text;
  // Whether the text is a policy file at all, which is separate from granting anything: the empty
  // root is valid and grants nobody.
  bool valid;
  std::vector<Request> requests;
  std::vector<int32_t> messages;  // the ids the reading logs, in order
};

// Names neither secure nor to-ports, so its effect depends on the file it stands in: over http it
// grants anyone, over https only requesters that are not insecure, and in a socket file it is
// refused with a message.
constexpr const char* kAllowAll = "<allow-access-from domain=\"*\"/>";

// Puts the body in the root as raw markup, with no escaping and no declaration, so a caller can
// also pass text that is meant to be refused.
std::string policyText(const std::string& body) {
  return "<cross-domain-policy>" + body + "</cross-domain-policy>";
}

TEST_F(PolicyFileTest, TextsAndRequestsGiveTheirVerdicts) {
  // The same request with opposite verdicts, for rows where only "does this file grant at all"
  // matters. It is insecure and names no port, so nobody also serves as the refused requester of
  // the https row.
  const Request anyone{kGrantAccess, "a.example.org", true, {}, 0, true};
  const Request nobody{kGrantAccess, "a.example.org", true, {}, 0, false};
  // The unknown element is skipped together with its contents: the file stays valid, but the allow
  // inside it does not count.
  const std::string wrapped = policyText("<wrap><allow-access-from domain=\"*\"/></wrap>");
  // Everything that may legally surround the root, in the one order that works: the byte-order
  // mark first and the declaration straight after it. The row with a blank before the declaration
  // shows the refusal.
  const std::string bom =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE cross-domain-policy SYSTEM \"policy.dtd\">\n<!-- a comment -->" +
      policyText("<!-- inside -->" + std::string(kAllowAll)) + "<!-- after -->\n";
  const std::string endTagged = policyText("<allow-access-from domain=\"*\"></allow-access-from>");
  // A trailing star makes a prefix and case is ignored: "X-Plumo-*" accepts "x-plumo-anything" and
  // also the bare "X-Plumo-". A name without a star has to match whole, and a header grant gives
  // no data access.
  const std::string headers =
      policyText("<allow-http-request-headers-from domain=\"*\" headers=\"X-Plumo-*,SOAPAction\"/>");
  // Differs from the list above by one blank after the comma. That drops the whole grant, not just
  // the second name, so even "SOAPAction" is refused, while the file itself remains valid.
  const std::string blankInHeaders =
      policyText("<allow-http-request-headers-from domain=\"*\" headers=\"X-Plumo-*, SOAPAction\"/>");
  // Read from two ports. Served from 843 it holds as written, so 80, 443 and 1000 to 2000 pass and
  // 2001 does not. Served from 5000 it can't grant ports below 1024, so 80 is lost and the range
  // starts at 1024: 1000 is refused, 1024 and 2000 pass.
  const std::string ports = policyText("<allow-access-from domain=\"*\" to-ports=\"80,443,1000-2000\"/>");
  // Served from 5000 this list has no port left. The grant is then refused as a whole, which is
  // why its row expects a second message after the one about the port.
  const std::string onlyLowPort = policyText("<allow-access-from domain=\"*\" to-ports=\"80\"/>");
  // The star is also limited by the port the file came from: served from 5000 it grants 6000 but
  // not 80, and unlike the explicit list it logs nothing.
  const std::string anyPort = policyText("<allow-access-from domain=\"*\" to-ports=\"*\"/>");
  // The pattern covers the bare domain and names below it, in any case. The match has to begin at
  // a dot, so "badexample.com" fails, and it has to reach the end, so "example.com.evil" fails.
  const std::string suffix = policyText("<allow-access-from domain=\"*.Example.com\"/>");
  // Neither is a proper host name or address, yet both are taken as grants. They match only an
  // equal string: "evil.com/x" does not open "evil.com", and "1a.2.3.4" does not open
  // "x.1a.2.3.4".
  const std::string looseNames =
      policyText("<allow-access-from domain=\"evil.com/x\"/><allow-access-from domain=\"1a.2.3.4\"/>");
  // Over http the attribute has no effect beyond a message: the grant stays and an insecure
  // requester still passes.
  const std::string secureTrue = policyText("<allow-access-from domain=\"*\" secure=\"TRUE\"/>");
  // One text for four rows, where only the URL or the request differs: https, a socket file, the
  // requester "*", and a port asked of a URL file.
  const std::string noSecure = policyText(kAllowAll);
  const std::string named =
      policyText("<allow-access-from domain=\"*.example.com\"/><allow-access-from domain=\"10.0.0.1\"/>");

  // In the rows expected to be invalid, nobody checks that nothing read before the error survives.
  // In "text between allows" the first allow is complete and would grant everyone; the stray word
  // after it has to take that grant away again.
  const VerdictCase cases[] = {
      {"empty root", "http://v1.example/crossdomain.xml", "<cross-domain-policy/>", true, {nobody}, {}},
      {"declaration, doctype, mark, comments",
       "http://v2.example/crossdomain.xml",
       bom.c_str(),
       true,
       {anyone},
       {}},
      {"text between allows",
       "http://v3.example/crossdomain.xml",
       "<cross-domain-policy><allow-access-from domain=\"*\"/>word<allow-access-from domain=\"*\"/>"
       "</cross-domain-policy>",
       false,
       {nobody},
       {}},
      {"a mark and blanks before the root",
       "http://v25.example/crossdomain.xml",
       "\xEF\xBB\xBF \r\n<cross-domain-policy/>",
       true,
       {nobody},
       {}},
      {"a declaration after blanks",
       "http://v26.example/crossdomain.xml",
       " <?xml version=\"1.0\"?><cross-domain-policy/>",
       false,
       {nobody},
       {}},
      {"an allow left open",
       "http://v4.example/crossdomain.xml",
       "<cross-domain-policy><allow-access-from domain=\"*\"></cross-domain-policy>",
       false,
       {nobody},
       {}},
      {"an end-tagged allow", "http://v5.example/crossdomain.xml", endTagged.c_str(), true, {anyone}, {}},
      {"two site-controls",
       "http://v6.example/crossdomain.xml",
       "<cross-domain-policy><site-control permitted-cross-domain-policies=\"all\"/><site-control/>"
       "<allow-access-from domain=\"*\"/></cross-domain-policy>",
       false,
       {nobody},
       {}},
      {"an end-tagged site-control",
       "http://v7.example/crossdomain.xml",
       "<cross-domain-policy><site-control permitted-cross-domain-policies=\"all\"></site-control>"
       "</cross-domain-policy>",
       false,
       {nobody},
       {}},
      {"an unknown wrapper is passed over",
       "http://v8.example/crossdomain.xml",
       wrapped.c_str(),
       true,
       {nobody},
       {}},
      {"another root element",
       "http://v9.example/crossdomain.xml",
       "<policy><allow-access-from domain=\"*\"/></policy>",
       false,
       {nobody},
       {}},
      {"a second root",
       "http://v10.example/crossdomain.xml",
       "<cross-domain-policy/><cross-domain-policy/>",
       false,
       {nobody},
       {}},
      {"a suffix pattern",
       "http://v11.example/crossdomain.xml",
       suffix.c_str(),
       true,
       {{kGrantAccess, "example.com", true, {}, 0, true},
        {kGrantAccess, "WWW.EXAMPLE.COM", true, {}, 0, true},
        {kGrantAccess, "badexample.com", true, {}, 0, false},
        {kGrantAccess, "example.com.evil", true, {}, 0, false}},
       {}},
      {"loose host names match by equality only",
       "http://v12.example/crossdomain.xml",
       looseNames.c_str(),
       true,
       {{kGrantAccess, "evil.com/x", true, {}, 0, true},
        {kGrantAccess, "evil.com", true, {}, 0, false},
        {kGrantAccess, "1a.2.3.4", true, {}, 0, true},
        {kGrantAccess, "x.1a.2.3.4", true, {}, 0, false}},
       {}},
      {"TRUE over http is ignored",
       "http://v13.example/crossdomain.xml",
       secureTrue.c_str(),
       true,
       {anyone},
       {IDS_CONSOLE_POLICY_BAD_SECURE_ATTR}},
      {"https grants https requesters by default",
       "https://v14.example/crossdomain.xml",
       noSecure.c_str(),
       true,
       {nobody, {kGrantAccess, "a.example.org", false, {}, 0, true}},
       {}},
      {"header prefixes",
       "http://v15.example/crossdomain.xml",
       headers.c_str(),
       true,
       {{kGrantHeaders, "a.b", true, {"x-plumo-anything", "soapaction"}, 0, true},
        {kGrantHeaders, "a.b", true, {"X-Plumo-"}, 0, true},
        {kGrantHeaders, "a.b", true, {"X-Other"}, 0, false},
        {kGrantAccess, "a.b", true, {}, 0, false}},
       {}},
      {"a blank refuses the header list",
       "http://v16.example/crossdomain.xml",
       blankInHeaders.c_str(),
       true,
       {{kGrantHeaders, "a.b", true, {"SOAPAction"}, 0, false}},
       {IDS_CONSOLE_POLICY_FILE_BAD_ALLOW}},
      {"ports from 843",
       "xmlsocket://v17.example:843",
       ports.c_str(),
       true,
       {{kGrantAccess, "a.b", true, {}, 80, true},
        {kGrantAccess, "a.b", true, {}, 443, true},
        {kGrantAccess, "a.b", true, {}, 1000, true},
        {kGrantAccess, "a.b", true, {}, 2000, true},
        {kGrantAccess, "a.b", true, {}, 2001, false},
        {kGrantAccess, "a.b", true, {}, 81, false}},
       {}},
      {"ports from 5000: 80 dropped, the range narrowed",
       "xmlsocket://v18.example:5000",
       ports.c_str(),
       true,
       {{kGrantAccess, "a.b", true, {}, 80, false},
        {kGrantAccess, "a.b", true, {}, 1000, false},
        {kGrantAccess, "a.b", true, {}, 1024, true},
        {kGrantAccess, "a.b", true, {}, 2000, true}},
       {IDS_CONSOLE_POLICY_FILE_BAD_PORT_SPEC, IDS_CONSOLE_POLICY_FILE_BAD_PORT_SPEC}},
      {"only port 80 from 5000 refuses the grant",
       "xmlsocket://v19.example:5000",
       onlyLowPort.c_str(),
       true,
       {{kGrantAccess, "a.b", true, {}, 80, false}},
       {IDS_CONSOLE_POLICY_FILE_BAD_PORT_SPEC, IDS_CONSOLE_POLICY_FILE_BAD_ALLOW}},
      {"any port, never a low one from a high port",
       "xmlsocket://v20.example:5000",
       anyPort.c_str(),
       true,
       {{kGrantAccess, "a.b", true, {}, 80, false}, {kGrantAccess, "a.b", true, {}, 6000, true}},
       {}},
      {"a socket file needs its port list",
       "xmlsocket://v21.example:843",
       noSecure.c_str(),
       true,
       {{kGrantAccess, "a.b", true, {}, 843, false}},
       {IDS_CONSOLE_POLICY_FILE_BAD_ALLOW}},
      {"local-with-network only by \"*\"",
       "http://v22.example/crossdomain.xml",
       named.c_str(),
       true,
       {{kGrantAccess, "*", true, {}, 0, false}, {kGrantAccess, "10.0.0.1", true, {}, 0, true}},
       {}},
      {"local-with-network by \"*\"",
       "http://v23.example/crossdomain.xml",
       noSecure.c_str(),
       true,
       {{kGrantAccess, "*", true, {}, 0, true}},
       {}},
      {"a URL file answers no port",
       "http://v24.example/crossdomain.xml",
       noSecure.c_str(),
       true,
       {{kGrantAccess, "a.b", true, {}, 80, false}},
       {}},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before the file is made, so a message logged while making it would also count
    // against the row.
    log.messages.clear();
    // The fixture owns the file until TearDown, so the raw pointer stays good for the whole test,
    // and files of earlier rows are still alive here.
    PolicyFile* file = loose(c.fileUrl);
    EXPECT_EQ(file->parse(c.text), c.valid);
    // Checked in this direction only: a valid file may well have no grants, as with the empty
    // root.
    if (!c.valid) {
      EXPECT_FALSE(file->hasGrants());
    }
    for (const Request& r : c.requests) {
      EXPECT_EQ(file->grants(r.kind, r.requester, r.insecure, r.headers, r.port), r.granted)
          << r.requester << " port " << r.port;
    }
    // Compared after the requests, so answering them must log nothing. Order and number count too:
    // the 5000 row needs the same id twice.
    EXPECT_EQ(log.ids(), c.messages);
  }
}

// Calls addGrant directly with attribute values, so the value rules are tested apart from the XML
// reading. The accepted grants pile up in one file; only the return value of each call is looked
// at.
TEST_F(PolicyFileTest, GrantValuesAreValidated) {
  // Over https, where the secure attribute counts.
  PolicyFile* file = loose("https://g.example/crossdomain.xml");
  // A null pointer stands for an attribute that is not there. A missing secure is fine, a missing
  // domain is not, and missing headers are an error for kGrantHeaders only.
  struct Grant {
    int32_t kind;
    const char* domain;
    const char* secure;
    const char* headers;
    bool added;
  };
  const Grant grants[] = {
      {kGrantAccess, nullptr, nullptr, nullptr, false},  {kGrantAccess, "*", "false", nullptr, true},
      {kGrantAccess, "*", "maybe", nullptr, false},      {kGrantAccess, "*.", nullptr, nullptr, false},
      {kGrantAccess, "a..b", nullptr, nullptr, false},   {kGrantAccess, ".a.b", nullptr, nullptr, false},
      {kGrantAccess, "1.2.3.4", nullptr, nullptr, true}, {kGrantAccess, "1.2.3.400", nullptr, nullptr, false},
      {kGrantAccess, "123", nullptr, nullptr, false},    {kGrantHeaders, "*", nullptr, nullptr, false},
      {kGrantHeaders, "*", nullptr, "*", true},          {kGrantHeaders, "*", nullptr, "a**", false},
      {kGrantHeaders, "*", nullptr, "a,,b", false},      {kGrantHeaders, "*", nullptr, "a:b", false},
      {kGrantHeaders, "*", nullptr, "a,", false},
  };
  for (const Grant& g : grants) {
    EXPECT_EQ(file->addGrant(g.kind, g.domain, g.secure, g.headers, nullptr), g.added)
        << (g.domain ? g.domain : "(none)") << " " << (g.headers ? g.headers : "");
  }
}

// The header's outcome depends on its own words and on the record the domain already holds, so
// each case gives the record before and after the call.
TEST_F(PolicyFileTest, MetaPolicyHeaderCombinations) {
  struct HeaderCase {
    const char* value;
    // Empty braces give a value-initialised record, used here for a domain on which nothing has
    // been set yet.
    SecurityDomain::MetaPolicyRecord before;
    SecurityDomain::MetaPolicyRecord after;
    // Reported through the out parameter, not stored in the domain: "none-this-response" alone
    // leaves the record as it was, and with ",all" the flag and the new record both come out.
    bool noneThisResponse;
    std::vector<int32_t> messages;
  };
  // Within one header the first usable word wins and a later one only logs a conflict; unknown
  // words are skipped, so "bogus,none" gives none. Blanks before a word are dropped but one after
  // it is not, which makes "all " unknown. Against an earlier header the stricter value stays,
  // whichever came first; against a site-control record the header wins, even when it loosens none
  // to all. An equal value over a default changes only the source, without a message.
  const HeaderCase cases[] = {
      {"master-only, all",
       {},
       {kMetaPolicyMasterOnly, kMetaSourceHeader},
       false,
       {IDS_CONSOLE_META_POLICY_HDR_CONFLICT}},
      {"ALL", {}, {kMetaPolicyAll, kMetaSourceHeader}, false, {}},
      {"none-this-response", {}, {}, true, {}},
      {"none-this-response,all", {}, {kMetaPolicyAll, kMetaSourceHeader}, true, {}},
      {"by-ftp-filename", {}, {}, false, {IDS_CONSOLE_META_POLICY_HDR_FTP}},
      {"bogus,none", {}, {kMetaPolicyNone, kMetaSourceHeader}, false, {IDS_CONSOLE_META_POLICY_HDR_UNKNOWN}},
      {"all ,none", {}, {kMetaPolicyNone, kMetaSourceHeader}, false, {IDS_CONSOLE_META_POLICY_HDR_UNKNOWN}},
      {" , all", {}, {kMetaPolicyAll, kMetaSourceHeader}, false, {}},
      {"", {}, {}, false, {}},
      {"all",
       {kMetaPolicyMasterOnly, kMetaSourceHeader},
       {kMetaPolicyMasterOnly, kMetaSourceHeader},
       false,
       {IDS_CONSOLE_META_POLICY_HDR_PREV}},
      {"none",
       {kMetaPolicyAll, kMetaSourceHeader},
       {kMetaPolicyNone, kMetaSourceHeader},
       false,
       {IDS_CONSOLE_META_POLICY_HDR_PREV}},
      {"all",
       {kMetaPolicyNone, kMetaSourceSiteControl},
       {kMetaPolicyAll, kMetaSourceHeader},
       false,
       {IDS_CONSOLE_META_POLICY_HDR_PREV}},
      {"by-content-type",
       {kMetaPolicyByContentType, kMetaSourceDefault},
       {kMetaPolicyByContentType, kMetaSourceHeader},
       false,
       {}},
  };
  int host = 0;
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.value);
    log.messages.clear();
    PolicyFile* file = loose("http://m" + std::to_string(++host) + ".example/crossdomain.xml");
    // Has to follow loose(), which looks up the domain. Index 0 is the record for URL files, 1 the
    // one for socket files.
    file->m_pDomain->metaPolicy(0) = c.before;
    // Starts false, so a true seen below can only have been set by the call.
    bool none = false;
    file->applyMetaPolicyHeader(c.value, &none);
    EXPECT_EQ(file->m_pDomain->metaPolicy(0).value, c.after.value);
    EXPECT_EQ(file->m_pDomain->metaPolicy(0).source, c.after.source);
    EXPECT_EQ(none, c.noneThisResponse);
    EXPECT_EQ(log.ids(), c.messages);
  }
}

// The same records, set from the site-control element of a file. This source is weaker than the
// header and its rules differ, so the table is separate.
TEST_F(PolicyFileTest, SiteControlCombinations) {
  struct SiteCase {
    // Scheme and path decide which values are allowed, and each row has its own host so that no
    // record is shared.
    const char* url;
    const char* value;
    SecurityDomain::MetaPolicyRecord before;
    SecurityDomain::MetaPolicyRecord after;
    std::vector<int32_t> messages;
  };
  // Only a master file may set the policy, so the one in /sub/ changes nothing. by-ftp-filename
  // needs ftp and by-content-type is refused there. Unlike in the header, case counts: "All" is
  // unknown. A record set by a header stays and the clash is logged; a default record of none also
  // stays, but silently.
  const SiteCase cases[] = {
      {"http://s1.example/crossdomain.xml",
       "master-only",
       {},
       {kMetaPolicyMasterOnly, kMetaSourceSiteControl},
       {}},
      {"http://s2.example/sub/policy.xml", "all", {}, {}, {IDS_CONSOLE_POLICY_FILE_SITE_NONMASTER}},
      {"http://s3.example/crossdomain.xml", "by-ftp-filename", {}, {}, {IDS_CONSOLE_META_POLICY_BAD_BY_FTP}},
      {"ftp://s4.example/crossdomain.xml", "by-content-type", {}, {}, {IDS_CONSOLE_META_POLICY_BAD_BY_TYPE}},
      {"ftp://s5.example/crossdomain.xml",
       "by-ftp-filename",
       {},
       {kMetaPolicyByFtpFilename, kMetaSourceSiteControl},
       {}},
      {"http://s6.example/crossdomain.xml",
       "none-this-response",
       {},
       {},
       {IDS_CONSOLE_META_POLICY_BAD_THIS_RESPONSE}},
      {"http://s7.example/crossdomain.xml", "All", {}, {}, {IDS_CONSOLE_META_POLICY_FILE_UNKNOWN}},
      {"http://s8.example/crossdomain.xml",
       "all",
       {kMetaPolicyNone, kMetaSourceHeader},
       {kMetaPolicyNone, kMetaSourceHeader},
       {IDS_CONSOLE_META_POLICY_FILE_PREV}},
      {"http://s9.example/crossdomain.xml",
       "all",
       {kMetaPolicyNone, kMetaSourceDefault},
       {kMetaPolicyNone, kMetaSourceDefault},
       {}},
      {"xmlsocket://s10.example:843", "none", {}, {kMetaPolicyNone, kMetaSourceSiteControl}, {}},
  };
  for (const SiteCase& c : cases) {
    SCOPED_TRACE(c.url);
    log.messages.clear();
    PolicyFile* file = loose(c.url);
    // Picks the record the file belongs to. With a fixed 0 the xmlsocket row would look at the URL
    // files' record and miss the change.
    const int kind = file->m_bSocket ? 1 : 0;
    file->m_pDomain->metaPolicy(kind) = c.before;
    file->applySiteControl(c.value);
    EXPECT_EQ(file->m_pDomain->metaPolicy(kind).value, c.after.value);
    EXPECT_EQ(file->m_pDomain->metaPolicy(kind).source, c.after.source);
    EXPECT_EQ(log.ids(), c.messages);
  }
}

TEST_F(PolicyFileTest, ScopesMastersAndSocketUrls) {
  // The scope is the URL up to the last slash of its path. Query and fragment are cut first, so
  // the slash in "?q=/z" does not count, and escapes are decoded before the search:
  // "/x%2Fy%2Fp.xml" becomes "/x/y/p.xml" and gives "/x/y/". A URL without a path gets "/".
  const std::pair<const char*, const char*> scopes[] = {
      {"http://a.example/crossdomain.xml", "http://a.example/"},
      {"http://a.example/x/y/policy.xml?q=/z", "http://a.example/x/y/"},
      {"http://a.example?q=/z", "http://a.example/"},
      {"http://a.example", "http://a.example/"},
      {"http://a.example/x%2Fy%2Fp.xml", "http://a.example/x/y/"},
      {"http://a.example/x/#/frag", "http://a.example/x/"},
  };
  for (const auto& [url, scope] : scopes) EXPECT_EQ(policyScopeOf(url), scope) << url;

  // The number selects which default is wanted. 0 gives the root file and keeps a port such as
  // 8080; for a socket URL 1 gives port 843, 2 the port asked for, 3 the host's http file, and 4
  // an empty string. Text without a scheme comes back unchanged.
  const std::tuple<const char*, int, const char*> defaults[] = {
      {"http://a.example:8080/x/y.swf", 0, "http://a.example:8080/crossdomain.xml"},
      {"http://a.example", 0, "http://a.example/crossdomain.xml"},
      {"no-scheme", 0, "no-scheme"},
      {"xmlsocket://a.example:5000", 1, "xmlsocket://a.example:843"},
      {"xmlsocket://a.example:5000", 2, "xmlsocket://a.example:5000"},
      {"xmlsocket://a.example:5000", 3, "http://a.example/crossdomain.xml"},
      {"xmlsocket://a.example:5000", 4, ""},
  };
  for (const auto& [url, mode, expected] : defaults) EXPECT_EQ(defaultPolicyUrl(url, mode), expected) << url;

  // A port is required, must be all digits and lie in 1 to 65535, so 0, 65536 and "8x" fail at the
  // edges. The host can't be empty or hold an empty label; the scheme is matched without regard to
  // case.
  const std::tuple<const char*, bool, const char*, int> sockets[] = {
      {"XMLSocket://a.example:843", true, "a.example", 843},
      {"xmlsocket://10.1.2.3:65535", true, "10.1.2.3", 65535},
      {"xmlsocket://a.example:0", false, "", 0},
      {"xmlsocket://a.example:65536", false, "", 0},
      {"xmlsocket://a.example:8x", false, "", 0},
      {"xmlsocket://a.example", false, "", 0},
      {"xmlsocket://a..example:80", false, "", 0},
      {"xmlsocket://:80", false, "", 0},
      {"http://a.example:80", false, "", 0},
  };
  for (const auto& [url, ok, host, port] : sockets) {
    std::string h;
    int32_t p = 0;
    EXPECT_EQ(parseXmlSocketUrl(url, &h, &p), ok) << url;
    // The host and port of the failing rows are fillers: what a failed parse leaves in the outputs
    // is not tested.
    if (ok) {
      EXPECT_EQ(h, host);
      EXPECT_EQ(p, port);
    }
  }

  // Not the root crossdomain.xml, hence no master, and its reach ends at /data/. The target is
  // normalised before the comparison: host case is ignored and ":80" equals no port.
  PolicyFile* sub = loose("http://c.example/data/policy.xml");
  EXPECT_FALSE(sub->m_bMaster);
  EXPECT_TRUE(sub->covers("http://C.EXAMPLE/data/x.txt"));
  EXPECT_TRUE(sub->covers("http://c.example:80/data/deep/x.txt"));
  EXPECT_FALSE(sub->covers("http://c.example/other/x.txt"));
  // As plain text both URLs start with the scope or something like it. They must be resolved
  // first: "/data/../other/x.txt" is "/other/x.txt", which lies outside, and the escaped slashes
  // must not hide that.
  EXPECT_FALSE(sub->covers("http://c.example/data/../other/x.txt"));
  EXPECT_FALSE(sub->covers("http://c.example/data%2F..%2Fother/x.txt"));
  // Making the file is enough to register it as its domain's master; loose() does nothing further
  // for that. It is checked before the socket file for the same host is made.
  PolicyFile* master = loose("http://c.example/crossdomain.xml");
  EXPECT_TRUE(master->m_bMaster);
  EXPECT_EQ(master->m_pDomain->masterPolicyFile(), master);
  EXPECT_EQ(master->protocolKind(), 1);
  // A socket file covers its host on whatever port, so 843 answers for 5000; which ports are
  // granted is left to the to-ports lists. Another host is not covered.
  PolicyFile* socket = loose("xmlsocket://c.example:843");
  EXPECT_TRUE(socket->m_bMaster);
  EXPECT_EQ(socket->protocolKind(), 4);
  EXPECT_TRUE(socket->covers("xmlsocket://c.example:5000"));
  EXPECT_FALSE(socket->covers("xmlsocket://d.example:843"));

  // Any case is accepted. "text/" takes an unusual subtype, but "text" without a slash fails
  // below, as does "application/xml+x", where the xml is not at the end.
  for (const char* type :
       {"text/plain", "TEXT/x-cross-domain-policy", "application/xml", "application/XHTML+xml"})
    EXPECT_TRUE(PolicyFile::acceptableContentType(type)) << type;
  for (const char* type : {"", "application/json", "text", "application/xml+x"})
    EXPECT_FALSE(PolicyFile::acceptableContentType(type)) << type;
}

// Texts made from well-formed and broken pieces, then mutated byte by byte.
std::vector<std::string> generatedTexts(size_t count) {
  // Some of these spoil a text by themselves, such as the blank before the declaration or the
  // double hyphen inside a comment; others, such as the doctype with an entity, are well-formed.
  const char* const prologs[] = {"",
                                 "<?xml version=\"1.0\"?>",
                                 "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n",
                                 "\xEF\xBB\xBF",
                                 " <?xml version=\"1.0\"?>",
                                 "<?xml version=\"2.0\"?>",
                                 "<!DOCTYPE cross-domain-policy SYSTEM \"p.dtd\">",
                                 "<!DOCTYPE cross-domain-policy [<!ENTITY e \"v\">]>",
                                 "<!-- c -->",
                                 "<!-- a -- b -->",
                                 "<?pi x?>"};
  // Good elements next to single faults: a repeated attribute, a bare ampersand, a missing quote
  // or blank, crossed tags, an undeclared entity, a cut or forbidden UTF-8 sequence. Some are
  // well-formed yet wrong for a policy file, such as plain text between elements.
  const char* const pieces[] = {"<allow-access-from domain=\"*\"/>",
                                "<allow-access-from domain=\"*.a.example\" secure=\"false\"/>",
                                "<allow-access-from domain=\"*\" to-ports=\"80,1000-2000\"/>",
                                "<allow-access-from domain=\"*\"></allow-access-from>",
                                "<allow-access-from domain=\"a\" domain=\"b\"/>",
                                "<allow-access-from domain=\"a&b\"/>",
                                "<allow-access-from domain=\"a&amp;b\"/>",
                                "<allow-access-from domain=\"&#0;\"/>",
                                "<allow-access-from domain=\"*\"x=\"1\"/>",
                                "<allow-access-from domain=*/>",
                                "<allow-http-request-headers-from domain=\"*\" headers=\"A-*,B\"/>",
                                "<site-control permitted-cross-domain-policies=\"all\"/>",
                                "<wrap><allow-access-from domain=\"*\"/></wrap>",
                                "<wrap><x></wrap></x>",
                                "<1bad/>",
                                "<wrap>&nbsp;</wrap>",
                                "<wrap><![CDATA[<x>]]></wrap>",
                                "<wrap>]]></wrap>",
                                "<!-- note -->",
                                "\n  ",
                                "text",
                                "\x01",
                                "\xC3\xA9",
                                "\xC3",
                                "\xED\xA0\x80",
                                "</allow-access-from>",
                                "<cross-domain-policy/>"};
  const char mutations[] = "<>/&\"' =x;!-?\x01\x80\xEF";
  // The fixed seed and plain remainders give the same texts on every run, so a failing text can be
  // found again by its index. Adding a piece or one more draw changes all texts after it.
  std::mt19937 random(20261217);
  std::vector<std::string> out;
  // Counts accepted texts, not attempts, so the result has exactly count entries.
  while (out.size() < count) {
    std::string text = prologs[random() % std::size(prologs)];
    // Seven of eight texts get the root's start tag, and about one in ten of those then lacks the
    // end tag.
    const bool rooted = random() % 8 != 0;
    if (rooted) text += "<cross-domain-policy>";
    for (int n = random() % 4; n > 0; --n) text += pieces[random() % std::size(pieces)];
    if (rooted && random() % 10 != 0) text += "</cross-domain-policy>";
    // Lands after the root, where a comment or blanks do no harm but an element or text does.
    if (random() % 6 == 0) text += pieces[random() % std::size(pieces)];
    // At most two changes, so that a fair share of the texts stays well-formed. The empty check
    // guards the remainder by size below: a text can start out empty or lose its last byte to an
    // erase.
    for (int n = random() % 3; n > 0 && !text.empty(); --n) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          // sizeof counts the literal's closing zero; the minus one keeps it from being picked.
          text.insert(text.begin() + long(at), mutations[random() % (sizeof mutations - 1)]);
          break;
        case 1:
          text.erase(at, 1);
          break;
        default:
          text[at] = mutations[random() % (sizeof mutations - 1)];
          break;
      }
    }
    // parse() takes a C string and would stop at a zero byte, while xmllint reads the whole file;
    // the two would then judge different texts.
    if (text.find('\0') == std::string::npos) out.push_back(text);
  }
  return out;
}

// The comparison goes one way. A text that xmllint accepts may still be refused here, for instance
// for a second site-control.
TEST_F(PolicyFileTest, NoTextXmllintRefusesIsValidHere) {
  const std::vector<std::string> texts = generatedTexts(1000);
  // A writable array, because mkdtemp replaces the X's in place.
  char folder[] = "/tmp/plumo-policy-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The index is the file's name and leads back from xmllint's answer to the text. Binary mode
  // keeps the bytes as generated, and the temporary stream closes at the end of the statement, so
  // each file is complete before the tool runs.
  for (size_t i = 0; i < texts.size(); ++i) {
    std::ofstream(std::string(folder) + "/" + std::to_string(i) + ".xml", std::ios::binary) << texts[i];
  }
  // xmllint names each file it finds not well-formed in its error lines.
  const std::vector<std::string> lines = base::test::runToolLines(
      "cd " + std::string(folder) +
      " && for f in *.xml; do xmllint --noout --nonet \"$f\" >/dev/null 2>&1 || echo "
      "\"$f\"; done; true");
  std::set<size_t> refused;
  // stoul reads the leading digits and stops at the dot: "17.xml" gives 17.
  for (const std::string& line : lines) refused.insert(std::stoul(line));
  size_t validHere = 0, wellFormedValid = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    // A host for each text, so that a site-control in one text can't affect the domain of the
    // next.
    PolicyFile* file = loose("http://x" + std::to_string(i) + ".example/crossdomain.xml");
    const bool valid = file->parse(texts[i].c_str());
    validHere += valid;
    if (refused.count(i)) {
      EXPECT_FALSE(valid) << "xmllint refuses: " << texts[i];
    } else {
      wellFormedValid += valid;
    }
    // Deleted one by one, since rmdir below removes only an empty folder.
    std::remove((std::string(folder) + "/" + std::to_string(i) + ".xml").c_str());
  }
  rmdir(folder);
  // The generator reaches both sides.
  EXPECT_GT(refused.size(), texts.size() / 4);
  // With 1000 texts more than 50 have to be valid in both readers. Without this bound a parser
  // that refused everything would pass the test.
  EXPECT_GT(wellFormedValid, texts.size() / 20);
  // Equal only if no refused text was valid, which sums up the checks in the loop.
  EXPECT_EQ(validHere, wellFormedValid);
}

}  // namespace
}  // namespace player::test
