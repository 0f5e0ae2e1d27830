// The URL request's natives on a player core: the setters' checks by
// privilege, the digest text, the defaults copied at construction, the URL
// with its query, the body, the header block with its filters and limits,
// the credentials kept per host, and navigation's reading of the record.
#include "binding/net/URLRequestClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/net/URLStreamBase.h"
#include "binding/net/tests/URLRequestFixture.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/MethodClosure.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// A header filter whose answer is C++: refuses, lets pass or throws.
enum class FilterAnswer { kRefuse, kPass, kThrow };
std::unordered_map<const ScriptObject*, FilterAnswer> filterAnswers;

class NativeFilter final : public FunctionObject {
 public:
  using FunctionObject::FunctionObject;
  Atom call(int32_t, Atom* argv) override {
    seen = text(atomToString(core(), argv[1]));
    switch (filterAnswers.at(this)) {
      case FilterAnswer::kRefuse:
        return kTrueAtom;
      case FilterAnswer::kPass:
        return kFalseAtom;
      case FilterAnswer::kThrow:
        toplevel()->throwArgumentError(2004);
    }
    return kUndefinedAtom;
  }
  static inline std::string seen;
};

class URLRequestTest : public URLRequestFixture {
 protected:
  void TearDown() override {
    filterAnswers.clear();
    URLRequestFixture::TearDown();
  }
  // The header block of the request with the headers, or the error.
  std::string block(URLRequestObject* r, ArrayObject* headers, bool* given = nullptr) {
    r->setRequestHeaders(headers);
    std::string out;
    const std::string thrown = error([&] {
      SystemText text = r->buildHeaderBlock(given);
      out = text ? text.get() : "(none)";
    });
    return thrown.empty() ? out : kind(thrown);
  }
  ScriptObject* filter(FilterAnswer answer) {
    FunctionObject* model =
        static_cast<FunctionClass*>(top->builtinClassAt(kFunctionClassId))->createEmptyFunction();
    auto* made =
        ScriptObject::createSized<NativeFilter>(model->vtable, model->vtable, model->functionEnvironment());
    filterAnswers[made] = answer;
    return made;
  }
};

TEST_F(URLRequestTest, MethodsByPrivilege) {
  inCode([&] {
    struct Case {
      bool privileged;
      const char* method;
      const char* error;  // "" when stored
    };
    const Case cases[] = {
        {false, "GET", ""},
        {false, "post", ""},
        {false, "POST", ""},
        {false, "get", ""},
        {false, "PUT", "ArgumentError 2008"},
        {false, "Post", "ArgumentError 2008"},
        {true, "PUT", ""},
        {true, "post", ""},
        {true, "PROPFIND", ""},
        {true, "GE T", "ArgumentError 2008"},
        {true, "GET\r\n", "ArgumentError 2008"},
        {true, "", "ArgumentError 2008"},
        {true, "G\xC3\xA9T", "ArgumentError 2008"},
        {true, "GET\x01", "ArgumentError 2008"},
    };
    for (const Case& c : cases) {
      URLRequestObject* r = nullptr;
      ASSERT_EQ(error([&] { r = request(c.privileged); }), "");
      const std::string thrown = error([&] { r->setMethod(core->newStringFromUtf8Z(c.method)); });
      EXPECT_EQ(kind(thrown), c.error) << c.method << " privileged " << c.privileged;
      if (thrown.empty()) {
        EXPECT_EQ(text(r->method()), c.method);  // as given, not folded
      } else {
        EXPECT_EQ(text(r->method()), "GET") << "a refused method leaves the old one";
        if (std::string(c.error) == "ArgumentError 2008") {
          EXPECT_NE(thrown.find("method"), std::string::npos);
        }
      }
    }
    URLRequestObject* r = nullptr;
    ASSERT_EQ(error([&] { r = request(); }), "");
    EXPECT_EQ(kind(error([&] { r->setMethod(nullptr); })), "TypeError 2007");
    EXPECT_EQ(r->data(), kNullObjectAtom) << "no data reads as null";
    EXPECT_EQ(r->url(), nullptr);
    // "post" counts as POST everywhere.
    step([&] {
      r->setMethod(str("post"));
      r->setData(str("a=1")->asAtom());
    });
    EXPECT_TRUE(r->isPost());
    EXPECT_TRUE(r->hasPostData());
  });
}

TEST_F(URLRequestTest, DigestTextsAndRefusals) {
  inCode([&] {
    const std::string lower = "00112233445566778899aabbccddeeff0123456789abcdef0f1e2d3c4b5a6978";
    std::string upper = lower;
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    URLRequestObject* r = nullptr;
    ASSERT_EQ(error([&] { r = request(); }), "");
    EXPECT_EQ(r->digest(), nullptr);
    ASSERT_EQ(error([&] { r->setDigest(str(lower.c_str())); }), "");
    EXPECT_EQ(text(r->digest()), upper);
    EXPECT_EQ(textOf(top->getPublicProperty(r->asAtom(), "digest")), upper) << "through the binding";
    EXPECT_EQ((*r->digestBytes())[0], 0x00);
    EXPECT_EQ((*r->digestBytes())[31], 0x78);
    for (std::string bad : {lower.substr(0, 63), lower + "0", lower.substr(0, 63) + "g", std::string(),
                            lower.substr(0, 62) + "\xC3\xA9"}) {
      EXPECT_EQ(kind(error([&] { r->setDigest(core->newStringFromUtf8Z(bad.c_str())); })),
                "ArgumentError 2034")
          << bad;
      EXPECT_EQ(text(r->digest()), upper) << "the old digest stays";
    }
    step([&] { r->setDigest(nullptr); });
    EXPECT_EQ(r->digest(), nullptr);
  });
}

TEST_F(URLRequestTest, NetworkOptionsArePrivileged) {
  inCode([&] {
    URLRequestObject *plain = nullptr, *granted = nullptr;
    ASSERT_EQ(error([&] { plain = request(false); }), "");
    ASSERT_EQ(error([&] { granted = request(true); }), "");
    EXPECT_FALSE(plain->privileged());
    EXPECT_TRUE(granted->privileged());
    const std::function<void(URLRequestObject*)> members[] = {
        [](URLRequestObject* r) { r->followRedirects(); },
        [](URLRequestObject* r) { r->setFollowRedirects(false); },
        [](URLRequestObject* r) { r->userAgent(); },
        [](URLRequestObject* r) { r->setUserAgent(nullptr); },
        [](URLRequestObject* r) { r->manageCookies(); },
        [](URLRequestObject* r) { r->setManageCookies(false); },
        [](URLRequestObject* r) { r->useCache(); },
        [](URLRequestObject* r) { r->setUseCache(false); },
        [](URLRequestObject* r) { r->cacheResponse(); },
        [](URLRequestObject* r) { r->setCacheResponse(false); },
        [](URLRequestObject* r) { r->idleTimeout(); },
        [](URLRequestObject* r) { r->setIdleTimeout(5); },
        [](URLRequestObject* r) { r->authenticate(); },
        [](URLRequestObject* r) { r->setAuthenticate(false); },
    };
    size_t i = 0;
    for (const auto& member : members) {
      EXPECT_EQ(kind(error([&] { member(plain); })), "SecurityError 3205") << "member " << i;
      EXPECT_EQ(error([&] { member(granted); }), "") << "member " << i;
      ++i;
    }
    EXPECT_TRUE(plain->options().followRedirects) << "a refused setter changes nothing";
    EXPECT_EQ(kind(error([&] { top->getPublicProperty(plain->asAtom(), "followRedirects"); })),
              "SecurityError 3205")
        << "through the binding";
    step([&] { top->setPublicProperty(granted->asAtom(), "url", str("b.txt")->asAtom()); });
    EXPECT_EQ(text(granted->url()), "b.txt");
    EXPECT_FALSE(granted->options().followRedirects);
    EXPECT_EQ(granted->options().idleTimeout, 5);
    step([&] { granted->setIdleTimeout(-0.25); });
    EXPECT_EQ(granted->options().idleTimeout, -0.25) << "stored as given";
    // A null user agent is the default text, not null.
    step([&] {
      granted->setUserAgent(nullptr);
      EXPECT_EQ(text(granted->userAgent()), defaultUserAgent(top));
      EXPECT_EQ(text(granted->userAgent()).rfind("Mozilla/5.0 (Macintosh; U; ARM Mac OS X; ", 0), 0u);
      granted->setUserAgent(str("plumo-agent"));
      EXPECT_EQ(text(granted->userAgent()), "plumo-agent");
    });
  });
}

TEST_F(URLRequestTest, DefaultsAreCopiedWhenMade) {
  inCode([&] {
    step([&] {
      ClassClosure* defaults = classOf(p::cls::URLRequestDefaults);
      auto set = [&](uint32_t slot, Atom value) { defaults->coerceAndSetSlotAtom(slot - 1, value); };
      set(p::slot::URLRequestDefaults_static__useCache, kFalseAtom);
      set(p::slot::URLRequestDefaults_static__idleTimeout, core->doubleToAtom(12.5));
      set(p::slot::URLRequestDefaults_static__defaultUserAgent, str("built-in agent")->asAtom());
      URLRequestObject* first = request();
      EXPECT_FALSE(first->options().useCache);
      EXPECT_TRUE(first->options().cacheResponse);
      EXPECT_EQ(first->options().idleTimeout, 12.5);
      EXPECT_EQ(text(first->userAgentText()), "built-in agent");
      set(p::slot::URLRequestDefaults_static__userAgent, str("script agent")->asAtom());
      set(p::slot::URLRequestDefaults_static__useCache, kTrueAtom);
      EXPECT_FALSE(first->options().useCache) << "later defaults do not reach a made request";
      URLRequestObject* second = request();
      EXPECT_TRUE(second->options().useCache);
      EXPECT_EQ(text(second->userAgentText()), "script agent");
    });
  });
}

TEST_F(URLRequestTest, UrlWithQueryAndBody) {
  inCode([&] {
    struct Case {
      const char* url;
      const char* method;
      bool privileged;
      const char* data;  // null: none
      const char* withQuery;
      const char* body;  // null: nothing sent
    };
    const Case cases[] = {
        {"a.txt", "GET", false, "x=1", "a.txt?x=1", nullptr},
        {"a.txt?y=2", "GET", false, "x=1", "a.txt?y=2x=1", nullptr},
        {"a.txt", "get", false, "x=1", "a.txt?x=1", nullptr},
        {"a.txt", "GET", false, nullptr, "a.txt", nullptr},
        {"a.txt", "POST", false, "x=1", "a.txt", "x=1"},
        {"a.txt", "post", false, "", "a.txt", ""},
        {"a.txt", "PUT", true, "x=1", "a.txt", "x=1"},  // a privileged body goes with any method
        {"a.txt", "GET", true, "x=1", "a.txt?x=1", "x=1"},
        {"a.txt", "POST", false, "\xC3\xA9t\xC3\xA9", "a.txt", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
      step([&] {
        URLRequestObject* r = request(c.privileged);
        r->setUrl(str(c.url));
        r->setMethod(str(c.method));
        if (c.data) r->setData(core->newStringFromUtf8Z(c.data)->asAtom());
        EXPECT_EQ(text(r->urlWithQuery()), c.withQuery) << c.url << " " << c.method;
        const RequestBody body = r->getPostData();
        if (!c.body) {
          EXPECT_EQ(body.bytes, nullptr) << c.method;
          return;
        }
        ASSERT_NE(body.bytes, nullptr) << c.method;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.bytes.get()), body.length), c.body);
      });
    }
    step([&] {
      URLRequestObject* r = request();
      r->setMethod(str("POST"));
      ByteArrayObject* bytes =
          static_cast<ByteArrayObject*>(top->constructWithSignature(classOf(p::cls::ByteArray)));
      const uint8_t raw[] = {0, 1, 0xFF, 0, 'z'};
      bytes->file().write(raw, sizeof raw);
      r->setData(bytes->asAtom());
      const RequestBody body = r->getPostData();
      ASSERT_EQ(body.length, sizeof raw);
      EXPECT_EQ(std::memcmp(body.bytes.get(), raw, sizeof raw), 0) << "a ByteArray's bytes, NULs kept";
      EXPECT_EQ(r->checkPostBody(), 0) << "no content type";
      r->setContentType(str("multipart/form-data; boundary=b"));
      EXPECT_EQ(r->checkPostBody(), 1) << "a malformed multipart body needs a check";
    });
    URLRequestObject* r = nullptr;
    ASSERT_EQ(error([&] { r = request(); }), "");
    EXPECT_EQ(error([&] { r->urlWithQuery(); }), "TypeError 2007: 2007:url||");
  });
}

TEST_F(URLRequestTest, HeaderBlocks) {
  inCode([&] {
    URLRequestObject *plain = nullptr, *granted = nullptr;
    ASSERT_EQ(error([&] {
                plain = request(false);
                granted = request(true);
              }),
              "");
    bool given = true;
    step([&] { plain->setContentType(str("text/plain")); });
    EXPECT_EQ(block(plain, nullptr, &given), "(none)") << "no array: no block, whatever the content type";
    EXPECT_FALSE(given);
    step([&] { plain->setContentType(nullptr); });
    std::string result;
    step([&] { result = block(plain, array({header("X-A", "1")})); });
    EXPECT_EQ(result, "application/x-www-form-urlencoded\r\nX-A: 1");
    step([&] { result = block(plain, array({header("X-A", "1"), kNullObjectAtom})); });
    EXPECT_EQ(result, "ArgumentError 2153");
    step([&] { result = block(plain, array({top->constructWithSignature(top->objectClass())->asAtom()})); });
    EXPECT_EQ(result, "TypeError 1034");
    step([&] { result = block(plain, array({str("X-A: 1")->asAtom()})); });
    EXPECT_EQ(result, "TypeError 1034");
    step([&] { result = block(plain, array({header("X-Empty", "")})); });
    EXPECT_EQ(result, "application/x-www-form-urlencoded\r\nX-Empty: \"\"")
        << "an empty value goes as two quotes";
    step([&] { result = block(plain, array({header("X-A", "1"), header("x-a", "2")})); });
    EXPECT_EQ(result, "application/x-www-form-urlencoded\r\nX-A: 2");
    step([&] { result = block(plain, array({header("X-A", "line\nfeed")})); });
    EXPECT_EQ(result, "ArgumentError 2096");
    step([&] { result = block(plain, array({header("X-A\r\nEvil", "1")})); });
    EXPECT_EQ(result, "ArgumentError 2096");
    step([&] { result = block(plain, array({header("X-A", "caf\xC3\xA9")})); });
    EXPECT_EQ(result, "ArgumentError 2096") << "non-ASCII values are refused";
    // Names the fixed list refuses, without a filter; a privileged request
    // asks its script filter instead, and a request class without a public
    // one lets every name pass.
    for (const char* name : {"Referer", "User-Agent", "user-agent", "User_Agent", "x-plumo-version"}) {
      step([&] { result = block(plain, array({header(name, "v")})); });
      EXPECT_EQ(result, "ArgumentError 2096") << name;
      given = false;
      step([&] { result = block(granted, array({header(name, "v")}), &given); });
      EXPECT_EQ(result, std::string("application/x-www-form-urlencoded\r\n") + name + ": v") << name;
    }
    // The content type raises the flag, for a privileged request only.
    step([&] { granted->setContentType(str("text/xml")); });
    step([&] { result = block(granted, array({header("X-A", "1")}), &given); });
    EXPECT_EQ(result, "text/xml\r\nX-A: 1");
    EXPECT_TRUE(given);
    step([&] { plain->setContentType(str("text/xml")); });
    step([&] { result = block(plain, array({header("X-A", "1")}), &given); });
    EXPECT_FALSE(given);
    step([&] { plain->setContentType(nullptr); });
    // The block's length: 8191 bytes pass, 8192 fail.
    const std::string prefix = "application/x-www-form-urlencoded\r\nX-Long: ";
    for (size_t total : {size_t(8191), size_t(8192)}) {
      const std::string value(total - prefix.size(), 'v');
      step([&] { result = block(plain, array({header("X-Long", value.c_str())})); });
      EXPECT_EQ(result, total == 8191 ? prefix + value : "ArgumentError 2145") << total;
    }
    // Many entries and unusual values end in a block or a script error.
    step([&] {
      ArrayObject* many = top->arrayClass()->newArray();
      for (uint32_t i = 0; i < 10000; ++i)
        many->setUintProperty(i, header(("X-" + std::to_string(i % 50)).c_str(), "1"));
      result = block(plain, many);
    });
    EXPECT_EQ(result.substr(0, 34), "application/x-www-form-urlencoded\r");
    step([&] { result = block(plain, array({header(nullptr, "1")})); });
    EXPECT_EQ(result, "application/x-www-form-urlencoded\r\nnull: 1") << "a null name reads as \"null\"";
  });
}

TEST_F(URLRequestTest, ThePolicyFilterAsksScriptAndSurvivesItsErrors) {
  inCode([&] {
    URLRequestObject* granted = nullptr;
    ASSERT_EQ(error([&] { granted = request(true); }), "");
    using Filter = URLRequestObject::CPolicyBasedHTTPHeaderFilter;
    step([&] {
      EXPECT_TRUE(Filter::askFilter(top, filter(FilterAnswer::kRefuse), "User-Agent"));
      EXPECT_EQ(NativeFilter::seen, "User-Agent");
      EXPECT_FALSE(Filter::askFilter(top, filter(FilterAnswer::kPass), "User-Agent"));
      EXPECT_FALSE(Filter::askFilter(top, filter(FilterAnswer::kThrow), "Referer"));
      Filter onRequest(granted);
      EXPECT_FALSE(onRequest.shouldFilterHeader(nullptr));
      EXPECT_FALSE(onRequest.shouldFilterHeader(""));
      EXPECT_FALSE(onRequest.shouldFilterHeader("Referer"));
    });
  });
}

TEST_F(URLRequestTest, CredentialsAreBoundToTheScheme) {
  inCode([&] {
    struct Case {
      const char* key;
      const char* url;
      bool found;
    };
    const Case cases[] = {
        {"host.test", "http://host.test/", false},
        {"host.test", "http://host.test:443/", false},
        {"host.test", "https://host.test/", true},
        {"host.test", "https://host.test:80/", false},
        {"host.test", "http://host.test:8080/", false},
        {"host.test", "https://host.test:8080/", false},
        {"host.test:8080", "http://host.test:8080/", true},
        {"host.test:8080", "https://host.test:8080/", true},
        {"host.test:8080", "http://host.test/", false},
        {"host.test:80", "http://host.test/", true},
        {"host.test:80", "https://host.test/", false},
        {"host.test:80", "http://host.test:8080/", false},
        {"host.test", "file:///host.test/a", false},
    };
    net::UrlResolution url;
    url.resolve("https://host.test/", nullptr, false);
    step([&] { EXPECT_FALSE(URLStreamBase::lookupLoginCredentials(core, url)) << "no table: nothing"; });
    ASSERT_EQ(error([&] { core->createStartupObject(top, top->currentCodeContext()); }), "");
    for (const Case& c : cases) {
      step([&] {
        ScriptObject* table = core->startupObject();
        ScriptObject* entry = top->constructWithSignature(top->objectClass());
        top->setPublicProperty(entry->asAtom(), "user", str("ann")->asAtom());
        top->setPublicProperty(entry->asAtom(), "pw", str("s3cret")->asAtom());
        top->setPublicProperty(table->asAtom(), c.key, entry->asAtom());
        url.resolve(c.url, nullptr, false);
        const auto found = URLStreamBase::lookupLoginCredentials(core, url);
        EXPECT_EQ(found.has_value(), c.found) << c.key << " for " << c.url;
        if (found) {
          EXPECT_EQ(found->user + ":" + found->password, "ann:s3cret");
        }
        top->setPublicProperty(table->asAtom(), c.key, kUndefinedAtom);
      });
    }
    step([&] {
      ScriptObject* entry = top->constructWithSignature(top->objectClass());
      top->setPublicProperty(entry->asAtom(), "user", str("bob")->asAtom());
      top->setPublicProperty(core->startupObject()->asAtom(), "host.test:8080", entry->asAtom());
      url.resolve("http://host.test:8080/", nullptr, false);
      const auto found = URLStreamBase::lookupLoginCredentials(core, url);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->user + ":" + found->password, "bob:") << "an entry without pw has an empty password";
    });
  });
}

TEST_F(URLRequestTest, NavigationReadsTheNativeRecord) {
  inCode([&] {
    PlayerRequestHost host(player->parts());
    ScriptRequestFields fields;
    ASSERT_EQ(error([&] {
                URLRequestObject* r = request();
                r->setUrl(str("http://host1.example.com/form"));
                r->setMethod(str("post"));
                r->setData(str("a=1")->asAtom());
                r->setContentType(str("text/plain"));
                r->setRequestHeaders(array({header("X-A", "1")}));
                r->setDigest(str(std::string(64, 'a').c_str()));
                fields = host.readRequest(top, r);
              }),
              "");
    EXPECT_EQ(fields.url, "http://host1.example.com/form");
    EXPECT_TRUE(fields.post);
    EXPECT_TRUE(fields.hasDigest);
    EXPECT_EQ(std::string(fields.body.begin(), fields.body.end()), "a=1");
    EXPECT_EQ(fields.contentType, "text/plain");
    EXPECT_EQ(fields.headers, "text/plain\r\nX-A: 1");
    EXPECT_FALSE(fields.bodyNeedsCheck);
    ASSERT_EQ(error([&] {
                URLRequestObject* r = request();
                r->setUrl(str("page.html"));
                r->setData(str("q=2")->asAtom());
                r->setRequestHeaders(array({}));
                fields = host.readRequest(top, r);
              }),
              "");
    EXPECT_EQ(fields.url, "page.html?q=2");
    EXPECT_FALSE(fields.post);
    EXPECT_EQ(fields.headers, "") << "an empty list sends no header";
    EXPECT_EQ(kind(error([&] {
                URLRequestObject* r = request();
                r->setUrl(str("page.html"));
                r->setRequestHeaders(array({header("Referer", "x")}));
                host.readRequest(top, r);
              })),
              "ArgumentError 2096");
  });
}

}  // namespace
}  // namespace velmora::test
