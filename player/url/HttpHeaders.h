// HttpHeaders: one block of HTTP header lines ("name: value", each ended by
// CR LF or LF) as requests and responses carry them, with the questions the
// streams ask of it; refererAllowed, the rule for sending a requester's URL
// as Referer. Header text comes from the network and from scripts: every
// scan stops at the block's NUL.
//
// Invariants: the block is null or a NUL-terminated copy owned by the
// object; a block the constructor builds ends with CR LF unless its last
// character is already CR or LF. A header name matches only at the start of
// a line.
#pragma once

#include "player/util/PlumoString.h"

namespace net {

using player::PlumoString;

// One name of HttpHeaders::parseFields's list. Nodes come zero-filled from
// systemNew; deleting the first node deletes the whole list.
struct HttpHeaderName {
  static void* operator new(size_t size);
  static void operator delete(void* node);
  ~HttpHeaderName();

  PlumoString name;
  HttpHeaderName* next = nullptr;
};

class HttpHeaders {
 public:
  // Kind 0: the lines as they are; 1: the first line is a Content-Type
  // value; 2: the lines after the first. Other kinds, a null or an empty
  // text, and a kind 2 text without further lines give no block.
  HttpHeaders(const char* text, int kind);
  HttpHeaders(const HttpHeaders& other);
  HttpHeaders& operator=(const HttpHeaders&) = delete;
  virtual ~HttpHeaders();

  bool hasHeaders() const { return m_text != nullptr; }
  const char* text() const { return m_text; }
  // Appends every value of the header (case-insensitively by name), joined
  // by ", "; true when out then holds text.
  bool getHeader(const char* name, PlumoString& out) const;
  // The header names in order, or null; the caller deletes the list.
  HttpHeaderName* parseFields() const;

 private:
  char* m_text = nullptr;
};

// Whether the requester's URL may travel to the target as Referer: between
// two "https:" URLs, or from an "http:", "app:" or "app-storage:" requester.
bool refererAllowed(const char* target, const char* const* requester);

}  // namespace net
