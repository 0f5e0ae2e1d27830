// The builders of MP4DataMessages.h. Property values are written without
// the long string form, so texts are cut to 65,535 bytes; the XMP packet
// alone takes the long form.
#include "media/mp4/MP4DataMessages.h"

#include <cmath>
#include <string>

namespace media {

namespace {

// Builds the AMF data messages for a file's metadata, timed text, images and XMP packet. Each
// builder makes a MessageWriter over the file's own message buffer, which opens a named ECMA
// array; helpers then append properties in order, and finish closes the array and hands the bytes
// to the caller. Because the buffer is shared, only one message can be under construction per
// file. Bytes are appended and not revisited, so every object opened must be ended and every
// strict array must receive exactly the number of values announced.
constexpr uint8_t kNumber = 0x00, kString = 0x02, kObject = 0x03, kEcmaArray = 0x08, kStrictArray = 0x0A,
                  kSwitchToAMF3 = 0x11, kAMF3ByteArray = 0x0C;

// The writers of one message over the reader's buffer.
class MessageWriter {
 public:
  // Starting a writer discards any message still being built in the file. For AMF3 a single 0 byte
  // precedes the AMF0 content.
  MessageWriter(ISOFile& file, std::string_view name, bool amf3) : m_file(file) {
    file.beginMessage();
    if (amf3) file.putByte(0x00);
    file.putString(name, true);
    file.putByte(kEcmaArray);
    // The count is written before the properties are known; an ECMA array is closed by its end
    // marker, so 0 does here.
    file.putU32(0);
  }

  void number(std::string_view name, double value) { m_file.putNumberProperty(name, value); }
  void string(std::string_view name, std::string_view value) { m_file.putStringProperty(name, value); }
  void beginObject(std::string_view name) {
    m_file.putString(name, false);
    m_file.putByte(kObject);
  }
  // Closes an object or an ECMA array.
  void end() {
    // An empty name followed by 09 ends the list of properties. Strict arrays have no such marker
    // and must not be closed with this method.
    m_file.putU16(0);
    m_file.putByte(0x09);
  }
  // Exactly count unnamed values must follow, because the count alone tells a reader where the
  // array stops.
  void beginStrictArray(std::string_view name, uint32_t count) {
    m_file.putString(name, false);
    m_file.putByte(kStrictArray);
    m_file.putU32(count);
  }
  void beginArrayObject() { m_file.putByte(kObject); }
  void numberValue(double value) {
    m_file.putByte(kNumber);
    m_file.putDouble(value);
  }
  void byteArrayValue(const uint8_t* bytes, uint32_t length) {
    // This marker switches to AMF3 for the one value after it, as AMF0 has no byte array type.
    m_file.putByte(kSwitchToAMF3);
    m_file.putByte(kAMF3ByteArray);
    // The low bit set means the bytes follow inline instead of by reference, so 5 bytes are
    // announced as 11.
    m_file.putU29(length * 2 + 1);
    if (length) m_file.appendMessage({bytes, length});
  }
  ISOFile& file() { return m_file; }

  // Closes the outer array opened by the constructor, so nested objects must be ended first. The
  // caller frees the result with gc::systemDelete.
  uint8_t* finish(uint32_t& length) {
    end();
    return m_file.takeMessage(length);
  }

 private:
  ISOFile& m_file;
};

std::string typeText(uint32_t type) {
  char text[9];
  ISOFile::fourCCToText(text, type);
  return text;
}

// The filter for tracks whose details go into the metadata; the others appear only in the basic
// fields of trackinfo.
bool counts(const MP4Track& track) { return track.complete() && track.supported; }

// Runs over the tracks twice, so codec names come before frame rates and audio formats. With
// several tracks of one kind, the same property name is written once for each.
void writeTrackMetaData(MessageWriter& out, const MP4File& file) {
  for (uint32_t t = 0; t < file.trackCount(); ++t) {
    const MP4Track& track = file.track(t);
    if (!counts(track) || track.descriptions.count == 0) continue;
    const MP4SampleDescription& description = track.descriptions[0];
    // A description with both dimensions set is taken as video even if it also has a sample rate;
    // only the first description of a track is looked at.
    if (description.width != 0 && description.height != 0) {
      out.number("width", description.width);
      out.number("height", description.height);
      out.string("videocodecid", typeText(description.type));
    } else if (description.sampleRate > 0) {
      out.string("audiocodecid", typeText(description.type));
    }
  }
  if (file.hasAVC()) {
    out.number("avcprofile", file.avcProfile());
    out.number("avclevel", file.avcLevel());
  }
  if (file.hasAAC()) out.number("aacaot", file.aacObjectType());
  for (uint32_t t = 0; t < file.trackCount(); ++t) {
    const MP4Track& track = file.track(t);
    if (!counts(track)) continue;
    if (track.isVideo) {
      // Taken from the first run of sample durations alone: a timescale of 30000 and a delta of
      // 1001 give about 29.97.
      out.number("videoframerate", double(track.timescale) / track.timeRuns[0].delta);
      if (track.seekPoints.count == 0) continue;
      out.beginStrictArray("seekpoints", track.seekPoints.count);
      for (uint32_t i = 0; i < track.seekPoints.count; ++i) {
        const MP4SeekPoint& point = track.seekPoints[i];
        out.beginArrayObject();
        // Seconds rounded to whole milliseconds: 1001 units at 30000 per second are 0.03337 s and
        // are written as 0.033.
        out.number("time", std::round(double(point.decodeTime) / track.timescale * 1000.0) / 1000.0);
        out.number("offset", double(point.fileOffset));
        out.end();
      }
    } else if (track.isAudio && track.descriptions.count) {
      out.number("audiosamplerate", track.descriptions[0].sampleRate);
      out.number("audiochannels", track.descriptions[0].channelCount);
    }
  }
}

// Writes each tag's name followed by one value. Every branch below must write exactly one value,
// or the names after it would be read as data.
void writeTags(MessageWriter& out, const MP4File& file, bool amf3) {
  if (file.tagCount() == 0) return;
  out.file().putString("tags", false);
  out.file().putByte(kEcmaArray);
  out.file().putU32(file.tagCount());
  for (uint32_t i = 0; i < file.tagCount(); ++i) {
    const MP4Tag& tag = file.tag(i);
    std::string name = typeText(tag.type);
    // A language of 0 leaves the bare type; otherwise a "cprt" tag with code 0x15C7 is named
    // "cprt-eng".
    if (tag.language) {
      char language[4];
      ISOFile::languageCodeToText(tag.language, language);
      name += std::string("-") + language;
    }
    out.file().putString(name, false);
    if (tag.dataType == 0 || tag.dataType == 21) {
      // A single number stands by itself; any other number of values, none included, becomes a
      // strict array.
      if (tag.valueCount == 1) {
        out.numberValue(tag.values[0]);
        continue;
      }
      out.file().putByte(kStrictArray);
      out.file().putU32(tag.valueCount);
      for (uint32_t v = 0; v < tag.valueCount; ++v) out.numberValue(tag.values[v]);
    } else if (tag.dataType == 1) {
      out.file().putByte(kString);
      out.file().putString({tag.text, tag.text ? tag.textLength : 0}, false);
    } else if ((tag.dataType == 13 || tag.dataType == 14) && amf3) {
      // The images of one group: this tag and those right after it of the
      // same type and data type.
      uint32_t last = i;
      // Only neighbours are joined, so a tag of another type in between starts a new group.
      // Languages are not compared, and the group goes under its first tag's name.
      while (last + 1 < file.tagCount() && file.tag(last + 1).type == tag.type &&
             file.tag(last + 1).dataType == tag.dataType)
        ++last;
      out.file().putByte(kStrictArray);
      // Both ends count: tags 3 to 5 make an array of 3.
      out.file().putU32(last - i + 1);
      for (uint32_t g = i; g <= last; ++g)
        out.byteArrayValue(file.tag(g).image, uint32_t(file.tag(g).image ? file.tag(g).imageLength : 0));
      // The loop's own increment then moves to the first tag after the group.
      i = last;
    } else {
      // The name is already in the message, so a tag whose data cannot be written still gets a
      // number as its value.
      out.numberValue(0);
    }
  }
  out.end();
}

// Adds properties to the sampledescription object that the caller has open and leaves it open for
// the caller to end.
void writeTextDescription(MessageWriter& out, const MP4SampleDescription& d) {
  out.number("displayflags", d.textDisplayFlags);
  out.number("horizontaljustification", d.horizontalJustification);
  out.number("verticaljustification", d.verticalJustification);
  out.number("backgroundcolor", d.backgroundColor);
  out.beginObject("defaulttextbox");
  out.number("top", d.boxTop);
  out.number("left", d.boxLeft);
  out.number("bottom", d.boxBottom);
  out.number("right", d.boxRight);
  out.end();
  out.beginObject("defaultstyle");
  out.number("startchar", d.styleStart);
  out.number("endchar", d.styleEnd);
  out.number("fontid", d.fontId);
  out.number("facestyleflags", d.faceStyle);
  out.number("fontsize", d.fontSize);
  out.number("textcolor", d.textColor);
  out.end();
  // Leaves out the fonttable property altogether when there are no fonts.
  if (d.fonts.count == 0) return;
  out.beginStrictArray("fonttable", d.fonts.count);
  for (uint32_t f = 0; f < d.fonts.count; ++f) {
    out.beginArrayObject();
    out.number("fontid", d.fonts[f].id);
    out.string("fontname", d.fonts[f].name);
    out.end();
  }
}

// No track is skipped, even one that counts() rejects: the array's size is announced up front, and
// an entry's position matches the track's index.
void writeTrackInfo(MessageWriter& out, const MP4File& file) {
  out.beginStrictArray("trackinfo", file.trackCount());
  for (uint32_t t = 0; t < file.trackCount(); ++t) {
    const MP4Track& track = file.track(t);
    out.beginArrayObject();
    // Given in the track's own timescale units, unlike the top-level duration, which is in
    // seconds.
    out.number("length", double(track.duration));
    out.number("timescale", track.timescale);
    if (track.language) {
      char language[4];
      ISOFile::languageCodeToText(track.language, language);
      out.string("language", language);
    }
    out.beginStrictArray("sampledescription", track.descriptions.count);
    for (uint32_t d = 0; d < track.descriptions.count; ++d) {
      out.beginArrayObject();
      out.string("sampletype", typeText(track.descriptions[d].type));
      // Text details are limited to usable text tracks; other descriptions carry just their type.
      if (track.isText && counts(track)) writeTextDescription(out, track.descriptions[d]);
      out.end();
    }
    out.end();
  }
}

}  // namespace

// Writes the file-wide values first, then the tracks, tags, chapters and download hints, and
// trackinfo last. The optional lists are left out when empty, while trackinfo is written even for
// a file with no tracks.
uint8_t* mp4BuildMetaDataMessage(MP4File& file, bool amf3, uint32_t& length) {
  MessageWriter out(file, "onMetaData", amf3);
  double duration = 0;
  for (uint32_t t = 0; t < file.trackCount(); ++t) {
    const MP4Track& track = file.track(t);
    // The longest track decides: 300000 units at 30000 per second are 10 s, and 485100 at 44100
    // are 11 s, so the result is 11.
    if (counts(track)) duration = std::fmax(duration, double(track.duration) / track.timescale);
  }
  out.number("duration", duration);
  out.number("moovposition", double(file.moovPosition()));
  writeTrackMetaData(out, file);
  writeTags(out, file, amf3);
  if (file.chapters().count) {
    // Chapter starts are kept in units of 100 ns.
    out.beginStrictArray("chapters", file.chapters().count);
    for (uint32_t i = 0; i < file.chapters().count; ++i) {
      out.beginArrayObject();
      // A start of 25,000,000 units comes out as 2.5 seconds.
      out.number("time", double(file.chapters()[i].startTime) / 1e7);
      out.string("title", file.chapters()[i].title);
      out.end();
    }
  }
  if (file.downloadHints().count) {
    out.beginStrictArray("progressivedownloadinfo", file.downloadHints().count);
    for (uint32_t i = 0; i < file.downloadHints().count; ++i) {
      out.beginArrayObject();
      out.number("rate", file.downloadHints()[i].rate);
      out.number("initialdelay", file.downloadHints()[i].initialDelay);
      out.end();
    }
  }
  writeTrackInfo(out, file);
  return out.finish(length);
}

// Walks one text sample: a 16-bit length, the text, then boxes that modify it. An unknown track
// gives null with length 0 and leaves the file's message buffer alone.
uint8_t* mp4BuildTextDataMessage(MP4File& file, uint32_t trackIndex, bool amf3, const uint8_t* sample,
                                 uint32_t sampleLength, uint32_t& length) {
  length = 0;
  if (trackIndex >= file.trackCount()) return nullptr;
  const uint32_t timescale = file.track(trackIndex < 63 ? trackIndex : 63).timescale;
  // A timescale of 0 gives time 0 instead of a division by zero.
  auto time = [timescale](uint64_t units) { return timescale ? double(units) / timescale : 0.0; };
  MessageWriter out(file, "onTextData", amf3);
  out.number("trackid", trackIndex);
  const uint8_t* cursor = sample;
  // A null sample becomes an empty range, and the message then carries an empty text.
  const uint8_t* end = sample + (sample ? sampleLength : 0);
  // Captures cursor and end by reference, so each call advances the walk and obeys whatever end is
  // set at that moment.
  auto read = [&](int count) { return uint32_t(ISOFile::readBigEndianFromMemory(cursor, count, end)); };
  uint32_t textLength = read(2);
  // A length beyond the sample is cut to the bytes left, which keeps both the text and the cursor
  // inside it.
  if (textLength > uint32_t(end - cursor)) textLength = uint32_t(end - cursor);
  out.string("text", {reinterpret_cast<const char*>(cursor), textLength});
  cursor += textLength;
  // A text of a u8 length, cut to the box's bytes.
  auto shortText = [&](std::string_view name, const uint8_t* boxEnd) {
    uint32_t n = read(1);
    if (n > uint32_t(boxEnd - cursor)) n = uint32_t(boxEnd > cursor ? boxEnd - cursor : 0);
    out.string(name, {reinterpret_cast<const char*>(cursor), n});
    cursor += n;
  };
  // An entry count cut to the entries the box holds, so a count the box
  // does not back cannot grow the message.
  auto entriesPresent = [&](uint32_t count, uint32_t entryBytes) {
    const uint32_t present = uint32_t(end - cursor) / entryBytes;
    return count < present ? count : present;
  };
  // The two reads are separate statements because their order decides which number is the start.
  auto range = [&](std::string_view name) {
    out.beginObject(name);
    out.number("startchar", read(2));
    out.number("endchar", read(2));
    out.end();
  };
  while (cursor < end) {
    uint64_t size = read(4);
    const uint32_t type = read(4);
    if (size == 0) break;
    // The extra 8 bytes of the long size are taken off here and the usual 8 below: a largesize of
    // 40 becomes 32, then a payload of 24.
    if (size == 1) size = ISOFile::readBigEndianFromMemory(cursor, 8, end) - 8;
    // A size that would not move the walk past its header ends it.
    const int64_t payload = int64_t(size) - 8;
    if (payload < 0) break;
    // Lengths are compared before the pointer is formed, so a box that claims more than is left
    // ends at the sample's end.
    const uint8_t* boxEnd = uint64_t(end - cursor) < uint64_t(payload) ? end : cursor + payload;
    // Keeps the sample's end, to be restored once this box is done.
    const uint8_t* limit = end;
    end = boxEnd;  // reads stay inside the box
    switch (type) {
      case fourCC("styl"): {
        // An entry takes 12 bytes (2+2+2+1+1+4). With 30 bytes left after the count, a claimed 500
        // becomes 2, which is also the size the array announces.
        const uint32_t count = entriesPresent(read(2), 12);
        out.beginStrictArray("style", count);
        for (uint32_t i = 0; i < count; ++i) {
          out.beginArrayObject();
          out.number("startchar", read(2));
          out.number("endchar", read(2));
          out.number("fontid", read(2));
          out.number("facestyleflags", read(1));
          out.number("fontsize", read(1));
          out.number("textcolor", read(4));
          out.end();
        }
        break;
      }
      case fourCC("hlit"):
        range("highlight");
        break;
      case fourCC("hclr"):
        out.number("highlightcolor", read(4));
        break;
      case fourCC("krok"): {
        out.beginObject("karaoke");
        out.number("starttime", time(read(4)));
        // Entries here take 8 bytes: a 32-bit end time and two 16-bit character positions.
        const uint32_t count = entriesPresent(read(2), 8);
        out.beginStrictArray("highlight", count);
        for (uint32_t i = 0; i < count; ++i) {
          out.beginArrayObject();
          out.number("endtime", time(read(4)));
          out.number("startchar", read(2));
          out.number("endchar", read(2));
          out.end();
        }
        out.end();
        break;
      }
      case fourCC("dlay"):
        out.number("scrolldelay", time(read(4)));
        break;
      case fourCC("href"):
        out.beginObject("hypertext");
        out.number("startchar", read(2));
        out.number("endchar", read(2));
        // Both texts have a one-byte length and stop at the box's end, so a cut-off box yields
        // shorter or empty strings.
        shortText("url", boxEnd);
        shortText("alt", boxEnd);
        out.end();
        break;
      case fourCC("tbox"):
        out.beginObject("textbox");
        out.number("top", read(2));
        out.number("left", read(2));
        out.number("bottom", read(2));
        out.number("right", read(2));
        out.end();
        break;
      case fourCC("blnk"):
        range("blink");
        break;
      case fourCC("twrp"):
        out.number("wrapflag", read(1));
        break;
      case fourCC("drpo"):
        // The offsets are signed, so FFFE has to come out as -2 and not 65534.
        out.number("dropshadowoffsetx", int16_t(read(2)));
        out.number("dropshadowoffsety", int16_t(read(2)));
        break;
      case fourCC("drpt"):
        out.number("dropshadowalpha", read(2));
        break;
      default:
        break;
    }
    end = limit;
    // Moving to the box's end, not to where the reads stopped, skips unread bytes and the whole of
    // an unknown box.
    cursor = boxEnd;
  }
  return out.finish(length);
}

// Without AMF3 there is no byte array to hold the image, so the message then has the track number
// only. A null image is written as an empty array.
uint8_t* mp4BuildImageDataMessage(MP4File& file, uint32_t trackIndex, bool amf3, const uint8_t* image,
                                  uint32_t imageLength, uint32_t& length) {
  length = 0;
  if (trackIndex >= file.trackCount()) return nullptr;
  MessageWriter out(file, "onImageData", amf3);
  out.number("trackid", trackIndex);
  if (amf3) {
    out.file().putString("data", false);
    out.byteArrayValue(image, image ? imageLength : 0);
  }
  return out.finish(length);
}

uint8_t* mp4BuildXmpDataMessage(XMPFile& file, bool amf3, uint32_t& length) {
  MessageWriter out(file, "onXMPData", amf3);
  out.file().putString("data", false);
  // Written with its marker, so a packet above 65,535 bytes is kept whole as a long string.
  out.file().putString(file.text(), true);
  return out.finish(length);
}

}  // namespace media
