// The platform stream's network road against a python3 server the test
// starts on 127.0.0.1, which logs every raw request: the request header
// rules, the header set beside curl's own to the same server, statuses and
// content versions, redirects, Basic authentication, flow control and the
// synchronous load.
#include "player/url/HttpTransfer.h"

#include <cstdlib>
#include <map>

#include "player/url/tests/PlatformStreamFixture.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/curl/tests/LoopbackServer.h"

namespace net::test {
namespace {

// One logged request: its first line, fields by lower-case name, body.
struct RawRequest {
  std::string line;
  std::map<std::string, std::string> fields;
  // Keeps arrival order and repeated names, which the fields map loses.
  std::vector<std::string> names;
  std::string body;
};

// Splits the raw text at the first blank line into head and body, then the head into lines.
// Without a blank line the whole text is head and the body is empty.
RawRequest parseRequest(const std::string& raw) {
  RawRequest out;
  const size_t end = raw.find("\r\n\r\n");
  const std::string head = raw.substr(0, end);
  out.body = end == std::string::npos ? "" : raw.substr(end + 4);
  size_t start = 0;
  bool first = true;
  while (start <= head.size()) {
    size_t stop = head.find("\r\n", start);
    // The last head line has no CR LF of its own. It ends at head.size(), and start then moves two
    // past it, which stops the loop.
    if (stop == std::string::npos) stop = head.size();
    const std::string line = head.substr(start, stop - start);
    start = stop + 2;
    if (first) {
      out.line = line;
      first = false;
      continue;
    }
    // A line without a colon gives npos, so the name is the whole line, and npos + 1 wraps to 0,
    // which makes the value the whole line too. A stray "NoColon" line would thus show up as the
    // field "nocolon", which the header rules test checks for.
    const size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = char(tolower(uint8_t(c)));
    std::string value = line.substr(colon + 1);
    // Removes a single space, the usual separator. Further blanks stay in the value, so a test
    // sees them if the stream sent them.
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    // A repeated name overwrites the earlier value. Two separate X-D lines would leave "2" here,
    // so finding "1, 2" shows that they were joined before sending.
    out.fields[name] = value;
    out.names.push_back(name);
  }
  return out;
}

// Each test gets its own server and log. Tests open a stream against a server path, let it finish,
// and then compare what the host recorded with what the server logged.
class HttpTransferTest : public PlatformStreamTest {
 protected:
  void SetUp() override {
    PlatformStreamTest::SetUp();
    // Only the address is stored, so connection has to outlive the use of roads. It is a member of
    // this fixture and still exists while TearDown runs.
    roads.connection = &connection;
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_LOOPBACK_SERVER, "serve",
                                                                    (folder / "requests.log").string());
    // A fatal failure in SetUp keeps the test body from running, so no test builds URLs from an
    // invalid port.
    ASSERT_GT(server->port(), 0);
  }
  void TearDown() override {
    // The base fixture is torn down first, while the server is still up for anything that remains
    // of a transfer.
    PlatformStreamTest::TearDown();
    server.reset();
  }
  // Loads the path and runs the main loop until the stream ends.
  PlatformURLStream* load(const std::string& path, URLStreamRequest request = {}) {
    PlatformURLStream* s = open(server->url(path), std::move(request));
    s->startLoad();
    runUntilClosed(*s);
    return s;
  }
  // Parses the whole log again on each call and returns everything since the server started. Tests
  // that load more than once note the size beforehand and look only at what follows.
  std::vector<RawRequest> requests() const {
    std::vector<RawRequest> out;
    for (const std::string& raw : server->requests()) out.push_back(parseRequest(raw));
    return out;
  }

  platform::curl::HostURLConnection connection;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
};

// Each row sends one request to /echo and names the fields that must arrive with a given value and
// those that must not arrive. Fields in neither list are not judged, so a row states only the rule
// it is about.
TEST_F(HttpTransferTest, RequestHeadersFollowTheHeaderRules) {
  struct Case {
    const char* name;
    const char* headerText;
    // A null body makes the request a GET, any other a POST.
    const char* body;
    uint32_t loadFlags;
    const char* requesterUrl;  // null: no security record
    std::map<std::string, std::string> present;
    std::vector<std::string> absent;
    // Expected answer of applyHeaders, not an input; the rows with if-modified-since and range
    // expect false.
    bool useCache = true;
    // Copied into the request. When set, the Content-Type line of the header text is sent even
    // though there is no body.
    bool contentTypeWithoutBody = false;
  };
  const Case cases[] = {
      {"type and a field with a body",
       "text/xml\r\nX-A: 1",
       "<a/>",
       0,
       nullptr,
       {{"content-type", "text/xml"}, {"x-a", "1"}},
       {}},
      {"no body: the type line is dropped",
       "text/xml\r\nX-A: 1",
       nullptr,
       0,
       nullptr,
       {{"x-a", "1"}},
       {"content-type"}},
      {"no body, the type asked for",
       "text/xml\r\nX-A: 1",
       nullptr,
       0,
       nullptr,
       {{"content-type", "text/xml"}, {"x-a", "1"}},
       {},
       true,
       true},
      {"an AMF body", nullptr, "\x00\x03", 0x200, nullptr, {{"content-type", "application/x-amf"}}, {}},
      {"a form body",
       nullptr,
       "a=1",
       0,
       nullptr,
       {{"content-type", "application/x-www-form-urlencoded"}},
       {}},
      {"no body, no block", nullptr, nullptr, 0, nullptr, {}, {"content-type"}},
      {"blanks before the value go, after it stay; no colon, no field",
       "\r\nX-B:    v  \r\nNoColon\r\n\r\nX-C: 3",
       nullptr,
       0,
       nullptr,
       {{"x-b", "v  "}, {"x-c", "3"}},
       {"nocolon"}},
      {"if-modified-since skips the cache",
       "\nif-modified-since: Sat, 01 Jan 2000 00:00:00 GMT",
       nullptr,
       0,
       nullptr,
       {{"if-modified-since", "Sat, 01 Jan 2000 00:00:00 GMT"}},
       {},
       false},
      {"range skips the cache",
       "\nrange: bytes=0-3",
       nullptr,
       0,
       nullptr,
       {{"range", "bytes=0-3"}},
       {},
       false},
      {"a repeated field is joined", "\nX-D: 1\nX-D: 2", nullptr, 0, nullptr, {{"x-d", "1, 2"}}, {}},
      {"an http requester sends its URL, not the script's",
       "\nReferer: http://script.test/",
       nullptr,
       0,
       "http://host.example.com/movie.swf",
       {{"referer", "http://host.example.com/movie.swf"}},
       {}},
      {"the application sends the script's Referer",
       "\nReferer: http://script.test/",
       nullptr,
       0,
       "app:/main.swf",
       {{"referer", "http://script.test/"}},
       {}},
      {"a local file's script Referer is not sent",
       "\nReferer: http://script.test/",
       nullptr,
       0,
       "file:///local/movie.swf",
       {},
       {"referer"}},
      {"https to http sends none",
       nullptr,
       nullptr,
       0,
       "https://secure.example.com/movie.swf",
       {},
       {"referer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    URLStreamRequest request;
    request.headerText = c.headerText;
    request.method = c.body ? "POST" : "GET";
    if (c.body) {
      request.body = reinterpret_cast<const uint8_t*>(c.body);
      // The AMF body starts with a zero byte, so its length of 2 must be given. The other bodies
      // leave the length at 0 and are still expected to arrive up to their terminator: "a=1"
      // arrives as three bytes.
      request.bodyLength = c.loadFlags & 0x200 ? 2 : 0;
    }
    request.loadFlags = c.loadFlags;
    request.contentTypeWithoutBody = c.contentTypeWithoutBody;
    if (c.requesterUrl) {
      // The application's URL takes the fixture's application context; any other URL gets a
      // context made for it. The Referer rows depend on this difference.
      player::SecurityContext* requester = strcmp(c.requesterUrl, "app:/main.swf") == 0
                                               ? security().application()
                                               : security().make(c.requesterUrl);
      // Kind 5 is none of the kinds with a redirect rule, so the record serves only to name the
      // requester.
      request.security = new UrlStreamSecurity(gc, requester, 5);
    }
    const size_t before = requests().size();
    // The request is passed as a copy, not moved, because its bodyLength is read again at the end
    // of the loop.
    PlatformURLStream* s = open(server->url("/echo"), request);
    // Asked directly before the load starts, since the logged fields alone do not tell whether the
    // cache was allowed.
    EXPECT_EQ(applyHeaders(*s).useCache, c.useCache);
    s->startLoad();
    runUntilClosed(*s);
    EXPECT_TRUE(host.has("complete"));
    // Held in a named vector because sent refers to an element of it; requests() returns a new
    // vector each time.
    const std::vector<RawRequest> all = requests();
    // Exactly one more request, which also makes back() valid and ties it to this row.
    ASSERT_EQ(all.size(), before + 1);
    const RawRequest& sent = all.back();
    for (const auto& [name, value] : c.present)
      EXPECT_EQ(sent.fields.count(name) ? sent.fields.at(name) : "<none>", value) << name;
    for (const std::string& name : c.absent) EXPECT_EQ(sent.fields.count(name), 0u) << name;
    // Every request names the user agent and the version.
    EXPECT_EQ(sent.fields.at("user-agent"), kDefaultUserAgent);
    // at() throws when the field is missing, which fails the test just as a wrong value does.
    EXPECT_EQ(sent.fields.at("x-plumo-version"), "10,1,50,459");
    if (c.body) {
      EXPECT_EQ(sent.body, std::string(c.body, request.bodyLength ? 2 : strlen(c.body)));
    }
  }
}

// Sends the same GET once through the stream and once with the curl command, then compares request
// lines and field names. Field values are not compared, and order is removed by sorting.
TEST_F(HttpTransferTest, AGetCarriesCurlsFieldsAndTheVersion) {
  URLStreamRequest request;
  request.userAgent = "plumo-test";
  load("/echo", request);
  const std::string command =
      "curl -s -o /dev/null --compressed -A plumo-test '" + server->url("/echo") + "'";
  // Needs a shell and curl on the path. The options give curl the same user agent and make it ask
  // for compressed content, which adds a field name to the comparison.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<RawRequest> all = requests();
  ASSERT_EQ(all.size(), 2u);
  std::vector<std::string> ours = all[0].names;
  // The version field is the one permitted difference. Names were lower-cased by parseRequest and
  // erase compares exactly, so the constant has to be lower case to match.
  std::erase(ours, std::string(kVersionHeaderName));
  std::sort(ours.begin(), ours.end());
  std::vector<std::string> theirs = all[1].names;
  std::sort(theirs.begin(), theirs.end());
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(all[0].line, all[1].line);
}

// Both versions fail with status 404. Version 10 first receives the announced 11 bytes of the
// error body, version 9 receives none of them.
TEST_F(HttpTransferTest, A404DeliversItsBodyOnlyAboveVersion9AndFailsEither) {
  for (const int32_t version : {9, 10}) {
    SCOPED_TRACE(version);
    // The host is shared by all passes of the loop, so the journal and the byte count are cleared,
    // or the first pass would answer for the second.
    host.journal.clear();
    host.delivered = 0;
    URLStreamRequest request;
    request.contentVersion = version;
    PlatformURLStream* s = load("/status/404", request);
    EXPECT_EQ(s->httpStatus(), 404u);
    EXPECT_EQ(host.has("total 11"), version == 10);
    EXPECT_EQ(host.delivered, version == 10 ? 11 : 0);
    EXPECT_TRUE(host.has("failed"));
    EXPECT_FALSE(host.has("complete"));
  }
}

TEST_F(HttpTransferTest, ABodyWithoutALengthIsAnnouncedAsZero) {
  load("/chunked");
  // The announced total is 0 although 11 bytes follow, so a consumer cannot take the total as a
  // limit on what it will receive.
  EXPECT_TRUE(host.has("total 0"));
  EXPECT_EQ(host.delivered, 11);
  EXPECT_TRUE(host.has("complete"));
}

// A 302 or 303 turns the POST into a GET of the target and gives two requests. A 307, which would
// require the POST to be repeated with its body, is not followed and gives one.
TEST_F(HttpTransferTest, RedirectsOfAPost) {
  const struct {
    int status;
    bool followed;
  } cases[] = {{302, true}, {303, true}, {307, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    host.journal.clear();
    const size_t before = requests().size();
    URLStreamRequest request;
    request.method = "POST";
    request.body = reinterpret_cast<const uint8_t*>("a=1");
    // With kind 5 a redirect goes on without a new security decision, so the status alone decides
    // what happens here.
    request.security = new UrlStreamSecurity(gc, security().remote(), 5);
    PlatformURLStream* s = load("/redirect/" + std::to_string(c.status) + "?to=/echo", request);
    const std::vector<RawRequest> all = requests();
    // Also guards the reads of all[before + 1] below. On failure the host's journal is printed.
    ASSERT_EQ(all.size(), before + (c.followed ? 2 : 1)) << host.joined();
    EXPECT_EQ(all[before].line.substr(0, 5), "POST ");
    EXPECT_EQ(all[before].body, "a=1");
    EXPECT_EQ(host.has("complete"), c.followed);
    if (!c.followed) continue;
    // Followed as a GET without the body.
    EXPECT_EQ(all[before + 1].line, "GET /echo HTTP/1.1");
    EXPECT_EQ(all[before + 1].body, "");
    // A content-length left over from the POST would announce a body that the GET does not have.
    EXPECT_EQ(all[before + 1].fields.count("content-length"), 0u);
    EXPECT_TRUE(host.has("data ok (2)"));
    // The stream reports the address it ended at, not the one it was opened with.
    EXPECT_EQ(s->responseUrl(), server->url("/echo"));
  }
}

// Covers a redirect refused by the request's own setting and one refused for its target's scheme.
// Both stop after the first response with status 302 and deliver nothing.
TEST_F(HttpTransferTest, RedirectsThatEndTheLoad) {
  const struct {
    const char* name;
    const char* target;
    bool follow;
    uint32_t status;
  } cases[] = {
      // The redirect response is the answer; its status fails the load.
      {"not followed", "/echo", false, 302},
      // Only http and https are spoken: a local file is never read.
      {"to a local file", "file:///etc/hostname", true, 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.journal.clear();
    host.delivered = 0;
    const size_t before = requests().size();
    URLStreamRequest request;
    request.followRedirects = c.follow;
    PlatformURLStream* s = load(std::string("/redirect/302?to=") + c.target, request);
    // For the /echo row this shows that the target was not fetched. Reading a local file would not
    // reach the server's log, so for the file row the evidence is the delivered count of 0.
    EXPECT_EQ(requests().size(), before + 1);
    EXPECT_EQ(s->httpStatus(), c.status);
    EXPECT_EQ(host.delivered, 0);
    EXPECT_TRUE(host.has("failed"));
  }
}

// The server challenges the first request and the second carries the credentials. With a wrong
// password there are still two requests, so a rejected pair is not tried again.
TEST_F(HttpTransferTest, BasicCredentialsAnswerTheChallengeOnce) {
  const struct {
    const char* password;
    bool welcomed;
  } cases[] = {{"secret", true}, {"wrong", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    host.journal.clear();
    const size_t before = requests().size();
    URLStreamRequest request;
    request.user = "user";
    request.password = c.password;
    PlatformURLStream* s = load("/auth", request);
    const std::vector<RawRequest> all = requests();
    // The first request asks without credentials, the answer tries them once.
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before].fields.count("authorization"), 0u);
    EXPECT_EQ(all[before + 1].fields.count("authorization"), 1u);
    EXPECT_EQ(host.has("complete"), c.welcomed);
    EXPECT_EQ(host.has("data welcome (7)"), c.welcomed);
    if (!c.welcomed) {
      EXPECT_EQ(s->httpStatus(), 401u);
      EXPECT_TRUE(host.has("failed"));
      // The body of the final 401 is kept from the host, unlike the welcome text after a correct
      // password.
      EXPECT_FALSE(host.has("data denied (6)"));
    }
  }
}

// Both rows reach the same server on the same port; only the host's spelling differs. This shows
// that the origin is judged by the host name in the URL, not by the machine it leads to.
TEST_F(HttpTransferTest, CredentialsStayWithTheRequestsOrigin) {
  const struct {
    const char* host;
    bool answered;
  } cases[] = {{"127.0.0.1", true}, {"localhost", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    host.journal.clear();
    const size_t before = requests().size();
    URLStreamRequest request;
    request.user = "user";
    request.password = "secret";
    const std::string target =
        "http://" + std::string(c.host) + ":" + std::to_string(server->port()) + "/auth";
    PlatformURLStream* s = load("/redirect/302?to=" + target, request);
    const std::vector<RawRequest> all = requests();
    // The redirect, the challenge, and the answer only at the same origin.
    ASSERT_EQ(all.size(), before + (c.answered ? 3 : 2));
    for (size_t i = before; i < all.size(); ++i)
      EXPECT_EQ(all[i].fields.count("authorization"), c.answered && i == all.size() - 1 ? 1u : 0u) << i;
    // Status 200 shows that the credentials were accepted after the redirect, not merely sent.
    EXPECT_EQ(s->httpStatus(), c.answered ? 200u : 401u);
  }
}

TEST_F(HttpTransferTest, CookiesAreKeptOnlyForStreamsThatHandleThem) {
  // Both passes share one connection. The pass without cookie handling runs first, so no cookie
  // from the other pass can be in play when its /echo request is checked.
  for (const bool handled : {false, true}) {
    SCOPED_TRACE(handled);
    const size_t before = requests().size();
    URLStreamRequest request;
    request.manageCookies = handled;
    load("/cookie", request);
    // The first load lets the server set the cookie; the second shows in its request fields
    // whether it was kept.
    load("/echo", request);
    const std::vector<RawRequest> all = requests();
    ASSERT_EQ(all.size(), before + 2);
    // A missing cookie field is read as empty text, which is what the unhandled pass expects.
    EXPECT_EQ(all[before + 1].fields.count("cookie") ? all[before + 1].fields.at("cookie") : "",
              handled ? "plumo=1" : "");
  }
}

// The server accepts the request and then stalls, so the idle limit has to end the load. The
// stream must report the time-out code and the host must hear of a failure.
TEST_F(HttpTransferTest, AnIdleTransferTimesOut) {
  URLStreamRequest request;
  request.idleTimeout = 1000;
  PlatformURLStream* s = load("/stall", request);
  EXPECT_EQ(s->errorCode(), platform::curl::kTimedOut);
  EXPECT_TRUE(host.has("failed"));
}

TEST_F(HttpTransferTest, AChallengeWithoutCredentialsEndsAs401) {
  PlatformURLStream* s = load("/auth");
  // Without credentials there is nothing to answer with, so the challenge is the final response
  // and no second request is made.
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(s->httpStatus(), 401u);
  EXPECT_TRUE(host.has("failed"));
}

TEST_F(HttpTransferTest, ASlowConsumerHoldsTheTransferAtFourBlocks) {
  // 4 << 20 is 4,194,304 bytes. The body has to be larger than the queue can hold, or the limit
  // would not be reached and the wait below would fail.
  const size_t size = 4 << 20;
  PlatformURLStream* s = open(server->url("/bytes/" + std::to_string(size)));
  s->startLoad();
  // Nothing is handled until the connection pauses for room.
  ASSERT_TRUE(eventually([&] { return s->mostQueuedDataMessages() == PlatformURLStream::kQueuedDataLimit; }));
  // Running the main loop takes messages off the queue, which makes room and lets the paused
  // transfer go on to its end.
  runUntilClosed(*s);
  // The value is the highest count seen, so equality after the load shows that the queue did not
  // pass its limit after resuming either. The byte count below shows that pausing lost nothing.
  EXPECT_EQ(s->mostQueuedDataMessages(), PlatformURLStream::kQueuedDataLimit);
  EXPECT_EQ(host.delivered, int64_t(size));
  EXPECT_TRUE(host.has("complete"));
}

TEST_F(HttpTransferTest, ClosingAStreamCancelsItsTransfer) {
  PlatformURLStream* s = open(server->url("/slow/2000000"));
  s->startLoad();
  // Waits for queued data so that the stream is closed in the middle of a transfer, not before it
  // starts. The slow path keeps the rest of the body outstanding.
  ASSERT_TRUE(eventually([&] { return s->mostQueuedDataMessages() > 0; }));
  s->closeStream();
  // The worker has to be finished before the journal is read; otherwise a late completion could
  // still arrive after the check.
  waitForWorker(*s);
  EXPECT_FALSE(host.has("complete"));
}

TEST_F(HttpTransferTest, ASynchronousLoadEndsInsideTheCall) {
  URLStreamRequest request;
  // Despite its name, the flag also makes a network load synchronous, including the redirect on
  // the way: two requests are logged and 300,000 bytes delivered before startLoad returns.
  request.synchronousFileRead = true;
  PlatformURLStream* s = open(server->url("/redirect/302?to=/bytes/300000"), request);
  s->startLoad();
  // No main loop ran: the call handled every message itself.
  EXPECT_TRUE(s->closed());
  EXPECT_EQ(host.delivered, 300000);
  EXPECT_TRUE(host.has("complete"));
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(HttpTransferTest, AnUnreachablePortFailsWithItsPlatformCode) {
  // In this mode the helper supplies a port that refuses connections. It stays in scope until the
  // load has ended, so the port remains its own.
  platform::curl::test::LoopbackServer closed(PLUMO_LOOPBACK_SERVER, "refuse");
  PlatformURLStream* s = open("http://127.0.0.1:" + std::to_string(closed.port()) + "/");
  s->startLoad();
  runUntilClosed(*s);
  // No HTTP response exists here, so the cause is read from the error code instead of the status.
  EXPECT_EQ(s->errorCode(), platform::curl::kCannotConnectToHost);
  EXPECT_TRUE(host.has("failed"));
}

}  // namespace
}  // namespace net::test
