// URLRequestClass and URLRequestObject: the native half of
// plumo.net.URLRequest, the record every script-side load reads a request
// from (address, method, body, headers, content type, expected digest and
// the network options), and the operations the loaders call on it: the
// body, the URL with its query, the resolved URL, the multipart check and
// the header block.
//
// Invariants: whether a request is privileged is decided once, when it is
// made ("httpAll"); a failed setter leaves its member unchanged; a method
// is a non-empty HTTP token, so no script text reaches the request line;
// the header block holds only what player/url's header builder accepted and
// is below 8192 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "gc/alloc/SystemMemory.h"
#include "player/url/RequestHeaderText.h"
#include "player/url/UrlResolution.h"
#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class ArrayObject;
class PlayerToplevel;

// Heap text or bytes of systemNew, freed when it goes.
struct SystemDeleter {
  void operator()(void* p) const { gc::systemDelete(static_cast<char*>(p)); }
};
using SystemText = std::unique_ptr<char, SystemDeleter>;

// The body a request sends: bytes and their length (none: null, 0).
struct RequestBody {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t length = 0;
};

using RequestDigest = std::array<uint8_t, 32>;

// The network options of a request, copied from URLRequestDefaults when it
// is made; only privileged code reads or changes them through script.
struct RequestOptions {
  bool followRedirects = true;
  bool useCache = true;
  bool cacheResponse = true;
  double idleTimeout = 0;  // stored as given
  bool manageCookies = true;
  bool authenticate = true;
};

class URLRequestClass final : public PlayerClassClosure {
 public:
  explicit URLRequestClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // The instance, privileged or not and with the defaults copied.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class URLRequestObject final : public PlayerScriptObject {
 public:
  // Judges header names of a privileged request by its script method
  // shouldFilterHTTPHeader; made for one header-block build.
  class CPolicyBasedHTTPHeaderFilter final : public net::CHTTPHeaderFilter {
   public:
    explicit CPolicyBasedHTTPHeaderFilter(URLRequestObject* request) : m_request(request) {}
    // False for a null or empty name, when the request has no such method
    // and when the method throws; else the method's answer as a Boolean.
    bool shouldFilterHeader(const char* name) override;
    // The call itself: the callee with the name as a new String, inside a
    // protected region.
    static bool askFilter(PlayerToplevel* toplevel, ScriptObject* callee, const char* name);

   private:
    URLRequestObject* m_request;
  };

  URLRequestObject(VTable* ivtable, ScriptObject* prototype);
  ~URLRequestObject() override;

  // Construction's second half: the "httpAll" check and the copy of the
  // URLRequestDefaults statics (later changes of the defaults do not reach
  // this request).
  void initialize();

  // ---- the natives, in their native forms ----
  String* url() const;
  void setUrl(String* value);
  Atom data() const { return m_data ? m_data : kNullObjectAtom; }
  void setData(Atom value);
  String* method() const;
  // TypeError #2007 for null; #2008 unless privileged ("get", "GET",
  // "post", "POST") or, privileged, unless an HTTP token.
  void setMethod(String* value);
  String* contentType() const;
  void setContentType(String* value);
  ArrayObject* requestHeaders() const { return m_requestHeaders; }
  void setRequestHeaders(ArrayObject* value);
  // 64 upper-case hex digits, or null.
  String* digest();
  // Null clears; anything but 64 hex digits is #2034, the old digest kept.
  void setDigest(String* value);
  AotBool followRedirects();
  void setFollowRedirects(AotBool value);
  String* userAgent();
  // Null stores the default user-agent text.
  void setUserAgent(String* value);
  AotBool manageCookies();
  void setManageCookies(AotBool value);
  AotBool useCache();
  void setUseCache(AotBool value);
  AotBool cacheResponse();
  void setCacheResponse(AotBool value);
  double idleTimeout();
  void setIdleTimeout(double value);
  AotBool authenticate();
  void setAuthenticate(AotBool value);

  // ---- what the loaders read ----
  bool privileged() const { return m_privileged; }
  const RequestOptions& options() const { return m_options; }
  // The user agent without the privilege check (null: none).
  String* userAgentText() const { return m_userAgent ? static_cast<String*>(atomPtr(m_userAgent)) : nullptr; }
  const std::optional<RequestDigest>& digestBytes() const { return m_digest; }
  bool isPost() const;
  bool isGet() const;
  bool hasPostData() const;
  // The body to send: nothing without data, or for a request that is not
  // privileged and not a POST; a ByteArray's bytes; else the value's text
  // as UTF-8. A body of 2^32 bytes or more is RangeError #1506 (never cut).
  RequestBody getPostData();
  // TypeError #2007 naming "url" without a URL; a GET with data appends
  // "?" (when the URL has none) and the data's text.
  String* urlWithQuery();
  // urlWithQuery resolved against the running code's security context.
  net::UrlResolution resolveUrl();
  // The multipart inspection of a POST body with a content type (0 with
  // no body, no content type or a body that could not be serialised).
  int32_t checkPostBody();
  // The header block (null when requestHeaders is null); contentTypeGiven
  // tells whether the request set its own content type. #2153, the
  // coercion TypeError, #2096 and #2145 as script errors.
  SystemText buildHeaderBlock(bool* contentTypeGiven);

 private:
  PlayerToplevel* playerToplevel() const;
  // SecurityError #3205 unless privileged.
  void checkPrivileged();
  void storeString(Atom* slot, String* value);

  Atom m_url = 0;                           // String or 0, counted
  Atom m_data = 0;                          // any value, counted; 0 reads as null
  Atom m_contentType = 0;                   // String or 0, counted
  ArrayObject* m_requestHeaders = nullptr;  // counted
  Atom m_method = 0;                        // interned String, counted
  std::optional<RequestDigest> m_digest;
  Atom m_userAgent = 0;  // String or 0, counted
  RequestOptions m_options;
  bool m_privileged = false;
};

// The longest header block a request may send.
inline constexpr size_t kLongestRequestHeaderBlock = 8191;

}  // namespace velmora
