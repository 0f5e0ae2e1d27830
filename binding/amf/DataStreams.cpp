// Whole AMF values on the data streams; see DataStreams.h.
#include "binding/amf/DataStreams.h"

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

// Builds a short-lived adapter around a data stream for each whole-value call and passes the value
// to the AMF0 or AMF3 codec. The adapter sets its own encoding and byte order and copies the
// stream's in-place file, which its reads and writes try first.
DataInputWrapper::DataInputWrapper(DataInput& stream, Toplevel* toplevel)
    : VelmoraObjectInput(toplevel->core()->gc()),
      ClassicObjectInput(toplevel->core()->gc()),
      m_stream(stream),
      m_toplevel(toplevel) {
  objectEncoding = kAmf3;
  endian = 0;
  m_inPlaceFile = stream.inPlaceFile();
}

DataOutputWrapper::DataOutputWrapper(DataOutput& stream, Toplevel* toplevel)
    : VelmoraObjectOutput(toplevel->core()->gc()),
      ClassicObjectOutput(toplevel->core()->gc()),
      m_stream(stream),
      m_toplevel(toplevel) {
  objectEncoding = kAmf3;
  endian = 0;
  m_inPlaceFile = stream.inPlaceFile();
}

Atom DataInput::readObject() {
  DataInputWrapper wrapper(*this, toplevel());
  // The stream's own encoding chooses the format; the adapter's is 3 in either case.
  if (objectEncoding > 2) return wrapper.amf3().readValue();
  return wrapper.amf0().readValue();
}

void DataOutput::writeObject(Atom value) {
  DataOutputWrapper wrapper(*this, toplevel());
  if (objectEncoding < 3) wrapper.amf0().writeValue(value);
  else wrapper.amf3().writeAmf3Value(value);
}

}  // namespace velmora
