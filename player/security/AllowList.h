// AllowList: the domains that content admitted with allowDomain and
// allowInsecureDomain. Entries are appended at the tail and never removed
// while the owner (a context or a domain) lives; the list is not collected
// and touches no collected object when it is freed.
#pragma once

#include "player/url/UrlResolution.h"

namespace player {

struct AllowListEntry {
  bool wildcard = false;      // "*": every accessor
  net::UrlResolution domain;  // empty for a wildcard
  bool insecure = false;      // also admits "http:" accessors into "https:" content
  AllowListEntry* next = nullptr;
};

class AllowList {
 public:
  AllowList() = default;
  ~AllowList() { clear(); }
  AllowList(const AllowList&) = delete;
  AllowList& operator=(const AllowList&) = delete;

  void appendWildcard(bool insecure) { append(new AllowListEntry{true, {}, insecure, nullptr}); }
  void appendDomain(const net::UrlResolution& domain, bool insecure) {
    append(new AllowListEntry{false, domain, insecure, nullptr});
  }
  const AllowListEntry* head() const { return m_head; }
  bool empty() const { return !m_head; }
  void clear() {
    while (m_head) {
      AllowListEntry* next = m_head->next;
      delete m_head;
      m_head = next;
    }
    m_tail = nullptr;
  }

 private:
  void append(AllowListEntry* entry) {
    (m_tail ? m_tail->next : m_head) = entry;
    m_tail = entry;
  }

  AllowListEntry* m_head = nullptr;
  AllowListEntry* m_tail = nullptr;
};

}  // namespace player
