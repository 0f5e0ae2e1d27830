// The data messages of an MP4 file: its description (onMetaData), its
// timed-text samples (onTextData), its still images (onImageData) and its
// XMP packet (onXMPData), each built as AMF0 bytes in the reader's message
// buffer: the name as a string, then an ECMA array of properties. With the
// AMF3 flag a message starts with a 0x00 byte and byte arrays are carried
// as AMF3 values.
//
// Invariant: every index, count and length taken from a sample is checked
// against the sample's bytes before it is read, and the builders change
// nothing of the readers but their message buffer. Each returns the bytes
// (freed by the caller with gc::systemDelete) or null.
#pragma once

#include <cstdint>

#include "media/mp4/MP4File.h"
#include "media/mp4/XMPFile.h"

namespace media {

uint8_t* mp4BuildMetaDataMessage(MP4File& file, bool amf3, uint32_t& length);
// Null when the track index is not below the track count.
uint8_t* mp4BuildTextDataMessage(MP4File& file, uint32_t trackIndex, bool amf3, const uint8_t* sample,
                                 uint32_t sampleLength, uint32_t& length);
uint8_t* mp4BuildImageDataMessage(MP4File& file, uint32_t trackIndex, bool amf3, const uint8_t* image,
                                  uint32_t imageLength, uint32_t& length);
uint8_t* mp4BuildXmpDataMessage(XMPFile& file, bool amf3, uint32_t& length);

}  // namespace media
