// The comparators of the sorted collections: an `IOrderer` decides whether
// one key precedes another and whether two keys are the same; a
// `FunctionOrderer` wraps a pair of plain functions. The ordering functions
// below are the pairs the library's collections are built with.
//
// Invariant: `lessThan` is a strict weak order over the keys a collection
// holds, and two keys that `isEqual` calls the same are ordered equal (neither
// precedes the other). Keys are opaque addresses: members, buffers, socket
// addresses or stored 64-bit indexes, as the collection's functions expect.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

using KeyFunction = bool (*)(const void* first, const void* second);

class IOrderer : public Object {
 public:
  virtual bool lessThan(const void* first, const void* second) = 0;
  // Identity by default.
  virtual bool isEqual(const void* first, const void* second) { return first == second; }
};

class FunctionOrderer : public IOrderer {
 public:
  FunctionOrderer(KeyFunction less, KeyFunction equal) : m_less(less), m_equal(equal) {}

  bool lessThan(const void* first, const void* second) override { return m_less(first, second); }
  bool isEqual(const void* first, const void* second) override { return m_equal(first, second); }

 private:
  KeyFunction m_less;
  KeyFunction m_equal;
};

// The same object.
bool identityEqual(const void* first, const void* second);
// The first key lies at a lower address.
bool addressLess(const void* first, const void* second);
// Two `Data` buffers holding the same bytes.
bool dataEqual(const void* first, const void* second);
// The first buffer's hash is lower (unsigned); equal hashes are ordered equal.
bool dataHashLess(const void* first, const void* second);
// Two `Sockaddr` objects with the same family, port and address.
bool sockaddrEqual(const void* first, const void* second);
bool sockaddrHashLess(const void* first, const void* second);
// Stored indexes: two 32-bit words, low word first; compared high word first.
bool indexLess(const void* first, const void* second);
bool indexEqual(const void* first, const void* second);

}  // namespace RTMFPUtil
