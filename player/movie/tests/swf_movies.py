# Makes movies with ffmpeg's swf muxer in a folder and prints what ffprobe
# reads from each, one line a movie:
#   movie PATH FILESIZE WIDTH HEIGHT RATE_NUM RATE_DEN VIDEO_PACKETS AUDIO_SAMPLES
# (the audio's samples are the sum of its packets' durations in a time base of
# one sample)
# The reader's tests walk the same files' headers and tags and compare.
import json
import os
import subprocess
import sys

folder = sys.argv[1]
MOVIES = [  # name, size, frame rate, with sound
    ("small-sound.swf", "96x64", 12, True),
    ("stage-silent.swf", "320x480", 24, False),
]

for name, size, rate, sound in MOVIES:
    path = os.path.join(folder, name)
    command = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%s:rate=%d" % (size, rate)]
    if sound:
        command += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-c:a", "libmp3lame"]
    command += ["-t", "1", "-c:v", "flv1", "-f", "swf", path]
    subprocess.run(command, check=True)
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_packets", "-show_format",
                                       "-of", "json", path], check=True, capture_output=True).stdout)
    video = next(s for s in probe["streams"] if s["codec_type"] == "video")
    audio = [s for s in probe["streams"] if s["codec_type"] == "audio"]
    if audio:
        assert audio[0]["time_base"] == "1/%s" % audio[0]["sample_rate"]
    packets = probe["packets"]
    video_packets = sum(1 for p in packets if p["stream_index"] == video["index"])
    audio_samples = sum(int(p["duration"]) for p in packets if audio and p["stream_index"] == audio[0]["index"])
    num, den = video["r_frame_rate"].split("/")
    print("movie", path, probe["format"]["size"], video["width"], video["height"], num, den, video_packets,
          audio_samples)
