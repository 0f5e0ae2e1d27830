// URLStreamBuffer: the bytes a script URL stream has received and script
// has not read yet, as a DataInput, so every typed read of the stream
// (integers, floats, texts, objects) comes from one queue.
//
// Invariant: while `held` (a redirect waits for its security decision)
// nothing of the queue shows: available is 0 and every read raises EOFError
// #2030, however many bytes arrived meanwhile. A read copies exactly what
// it asks for or raises #2030 with nothing consumed.
#pragma once

#include <cstdint>

#include "binding/data/DataIO.h"
#include "platform/sockets/ChainedByteBuffer.h"

namespace velmora {

class URLStreamBuffer final : public DataInput {
 public:
  explicit URLStreamBuffer(Toplevel* toplevel) : m_toplevel(toplevel) {}
  ~URLStreamBuffer() override;

  uint32_t available() override { return m_held ? 0 : m_bytes.bytesAvailable(); }
  void read(void* destination, uint32_t count) override;
  Toplevel* toplevel() const override { return m_toplevel; }
  CharsetCodePages& charsetCodePages() override { return m_codePages; }

  void append(const uint8_t* bytes, uint32_t count) { m_bytes.append(bytes, count); }
  // The announced total caps the growth steps (0: no total).
  void setExpectedTotal(uint32_t total);
  // Drops every received byte, shown or held.
  void discard() { m_bytes.reset(); }
  // The received bytes whether held or not.
  uint32_t received() const { return m_bytes.bytesAvailable(); }

  bool held() const { return m_held; }
  void setHeld(bool value) { m_held = value; }

 private:
  net::ChainedByteBuffer m_bytes;
  Toplevel* m_toplevel;
  CharsetCodePages m_codePages;
  bool m_held = false;
};

}  // namespace velmora
