// An MP3 file the sound tests load: a 22,050 Hz tone made by ffmpeg's
// libmp3lame and tagged by id3v2 (title, artist, album, year, track and a
// comment in an ID3v2.3 tag), with the answers of independent tools: the
// frames id3v2 lists, ffprobe's count of MPEG frames and mutagen's size of
// the tag.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "media/sound/tests/SoundScratch.h"

namespace velmora::test {

struct TaggedMp3 {
  explicit TaggedMp3(int seconds = 5) {
    scratch.run("ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" +
                std::to_string(seconds) +
                " -ac 1 -c:a libmp3lame -b:a 32k -write_xing 0 -id3v2_version 0 tone.mp3");
    scratch.run("id3v2 -2 -t Tone -a Plumo -A 'Test Album' -y 2026 -T 7 -c 'A comment' tone.mp3");
    listing = scratch.run("id3v2 -l tone.mp3");
    bytes = scratch.read("tone.mp3");
    frames = std::stoi(scratch.run(
        "ffprobe -v error -count_packets -select_streams a -show_entries stream=nb_read_packets -of csv=p=0 "
        "tone.mp3"));
    tagBytes = std::stoi(
        scratch.run("/usr/bin/python3 -c \"import mutagen.id3; print(mutagen.id3.ID3('tone.mp3').size)\""));
  }
  // The length once loaded: the frames' 576 samples each at 22,050 Hz in
  // 44.1 kHz frames, as milliseconds.
  double lengthMs() const { return frames * 576.0 * 2 * 1000.0 / 44100.0; }

  media::test::Scratch scratch;
  media::test::Bytes bytes;
  std::string listing;  // id3v2's list of the tag's frames
  int frames = 0;
  int tagBytes = 0;
};

// The text frames id3v2 lists ("TIT2 (Title...): Tone"), by identifier.
inline std::vector<std::pair<std::string, std::string>> listedTextFrames(const std::string& listing) {
  std::vector<std::pair<std::string, std::string>> frames;
  size_t at = 0;
  while (at < listing.size()) {
    const size_t end = std::min(listing.find('\n', at), listing.size());
    const std::string line = listing.substr(at, end - at);
    at = end + 1;
    const size_t colon = line.find("): ");
    if (line.size() > 5 && line[0] == 'T' && line[4] == ' ' && colon != std::string::npos)
      frames.emplace_back(line.substr(0, 4), line.substr(colon + 3));
  }
  return frames;
}

}  // namespace velmora::test
