// RequestHeaderText: the one text a pending request carries for its
// headers, built from a content type and the custom headers a script asks
// for: the content-type value first, then "\r\nName: value" for each
// accepted header. It also decides which names and values a script may
// set. HttpHeaders reads the result as a block of kind 1.
//
// Invariant: every accepted name and value is non-empty printable ASCII
// (names without ":" and space, values 0x20-0x7E) and no refused name is
// sent, so no script text can split a line or smuggle a header. Headers
// come out in reverse order of their first appearance; a name given twice
// (ignoring ASCII case) is sent once, at its first place, with its last
// value; a "Content-Type" header wins over the content-type argument.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora {
class Toplevel;
}

namespace net {

// A policy that refuses header names; without one the built-in list of
// refusedRequestHeaderNames applies.
class CHTTPHeaderFilter {
 public:
  virtual ~CHTTPHeaderFilter() = default;
  // True when a header of the name must be refused.
  virtual bool shouldFilterHeader(const char* name) = 0;
};

// Where a refusal goes when the caller wants it reported (the URL request
// raises ArgumentError 2096 with the refused text as its argument). The
// build ends at the first refusal; a sink that returns instead of throwing
// makes the build give null.
class RequestHeaderErrors {
 public:
  virtual ~RequestHeaderErrors() = default;
  virtual void refuseRequestHeader(const char* text) = 0;
};

// The error a refused header raises in ActionScript callers ("The HTTP
// request header %1 cannot be set via ActionScript.").
inline constexpr int32_t kRequestHeaderRefusedError = 2096;

// The sink of an ActionScript caller: ArgumentError 2096 raised in the top
// level with the refused text as its argument.
class ToplevelRequestHeaderErrors final : public RequestHeaderErrors {
 public:
  explicit ToplevelRequestHeaderErrors(velmora::Toplevel* toplevel) : m_toplevel(toplevel) {}
  [[noreturn]] void refuseRequestHeader(const char* text) override;

 private:
  velmora::Toplevel* m_toplevel;
};

// One custom header as the script gave it; a null or empty text skips it.
struct RequestHeaderPair {
  const char* name;
  const char* value;
};

// The names refused without a filter, compared ignoring ASCII case.
extern const std::array<const char*, 49> refusedRequestHeaderNames;

inline constexpr const char* kDefaultRequestContentType = "application/x-www-form-urlencoded";

// Whether a custom header of the name may be sent: non-empty, bytes
// 0x21-0x7E without ":", and (underscores read as hyphens) not refused by
// the filter or, without one, not in refusedRequestHeaderNames.
bool isRequestHeaderNameAllowed(const char* name, CHTTPHeaderFilter* filter);
// Every byte 0x20-0x7E (tab and other control bytes refused).
bool isRequestHeaderValueAllowed(const char* value);

// New text (systemNew; the caller frees it with systemDelete): the content
// type (the default when none is given or, without errors, when it is
// refused), then the accepted headers. contentTypeSet (optional) is cleared
// on entry and set when a content type other than the default is taken.
// Refused pairs are skipped without errors; with errors the first refused
// value, name or content type goes to the sink and the result is null.
char* buildRequestHeaderText(const char* contentType, std::span<const RequestHeaderPair> headers,
                             RequestHeaderErrors* errors, CHTTPHeaderFilter* filter, bool* contentTypeSet);

}  // namespace net
