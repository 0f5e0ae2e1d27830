#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  ccache lld  # the compiler cache every build uses, and the faster linker
  clang-format  # the format test
  libgtest-dev libgmock-dev libbenchmark-dev
  libgc-dev  # Boehm's collector: the reference of the collector benchmarks
  openssl  # the command-line reference of the crypto tests; s_server is the secure socket tests' peer
  libssl-dev  # libssl: platform/tls's client session; libcrypto: the peer transport's AES, SHA-256 and Diffie-Hellman numbers, the reference of the crypto benchmark, the digests of the application movie's manifest
  python3 nodejs
  python3-icu  # the date-format tests check against ICU through it (the package serves /usr/bin/python3)
  iproute2  # ip: lo's multicast route in the namespace of the group socket tests (util-linux's unshare makes it)
  coreutils  # realpath -sm: the reference of File's path normalisation
  unicode-data  # the character database the text engine's Unicode tables are generated from
  python3-numpy  # the 4x4 matrix tests check against numpy
  python3-scipy  # the box-blur tests check the pass against correlate1d
  python3-mutagen id3v2  # the ID3 reader tests read tags these make
  ffmpeg  # its swf muxer and libmp3lame make the movies and MP3 files of the movie and sound tests, ffprobe reads them
  libmad0-dev  # the MPEG audio decoder under the MP3 stream decoder
  mpg123  # the independent decoder the MP3 stream decoder's tests compare with
  tzdata  # the zone database: localtime_r and the zone tests' python3 zoneinfo
  libicu-dev  # converters, locale identifiers and the NFC of file names
  libcurl4-openssl-dev  # platform/curl: the host URL connection
  curl  # the command-line reference of the URL stream's header test and benchmark
  libpcre2-dev  # RegExp and the regular-expression text functions
  libsqlite3-dev  # the SQL engine, used unmodified under the system's dialect and page codec
  sqlite3  # the command line: the dialect tests' independent reader of the stored forms
  pcre2-utils  # pcre2test and pcre2grep: the references of the pattern tests
  libxml2-utils  # xmllint: confirms the XML tokenizer's well-formed table rows and the policy reader's refusals
  libxml2-dev  # libxml2: the reference of the XML parse benchmark
  libexpat1-dev  # expat: the streaming reference of the XML parse benchmark
  libcairo2-dev  # the reference of the rasterizer tests and benchmarks
  libpixman-1-dev  # pixman: the reference of the bitmap, filter and pixel-operation tests and benchmarks
  zlib1g-dev  # the movie writer's compressed bitmaps and movies, the player's inflation of compressed movies, the byte array's compression
  libpango1.0-dev libfontconfig-dev fonts-noto-core  # the application movie's text art (one Naskh Arabic face); the host's device fonts
  pango1.0-tools  # pango-view: the reference of the text-field word-wrap test
  fontconfig  # fc-match, fc-query and fc-pattern: the references of the device fonts' tests
  freetype2-demos  # ftdump: the device fonts' metrics are held against the font units it reports
  libjpeg62-turbo-dev  # the application movie's JPEG backgrounds and the image decoders
  python3-pil  # decodes the application movie's bitmaps in its structural test; draws the loader component's test pictures
  python3-fonttools fonts-dejavu-core  # the font-definition tests read DejaVu outlines and kerning; feaLib compiles the layout tests' fixture fonts
  libharfbuzz-bin  # hb-shape: the reference of the OpenType lookups and of shaping on installed fonts
  libharfbuzz-dev  # hb_shape: the reference of the shaping benchmark
  fonts-thai-tlwg  # the shaping tests: a Thai font with the private-use variants, its substitutions dropped
  libfreetype-dev  # the glyph core's tests read DejaVu outlines with FreeType; the host's device fonts
  fonts-liberation ttf-bitstream-vera  # the font engine's oracle tests: real 'kern' tables, and Vera's 'hdmx'; Liberation stands in for device fonts
  fonts-noto-cjk  # the font engine's oracle tests: a CFF collection with 'vhea'/'vmtx'/'VORG'; the CJK device fonts' stand-ins
  fonts-texgyre  # the CFF outline tests: a name-keyed OpenType font beside the CID-keyed Noto Sans CJK
  imagemagick  # convert: the blend-mode and image decoder tests' reference; compare and import: the frames and the window against rsvg-convert
  libgif-dev libpng-dev  # the image decoders; libpng also writes the player tests' canvas as PNG
  libjpeg-turbo-progs  # djpeg: the reference of the JPEG decoder tests
  librsvg2-bin  # rsvg-convert: the second reference of the golden gradient scene, the sample frames and the window
  clang libclang-rt-14-dev  # the sanitizer builds and the libFuzzer targets
  libsdl2-dev  # the windowed program: SDL2's video, events and sound output
  sox  # the sound output tests measure the written WAV files (stat) against the tone they play
  libegl-dev  # the hardware engine's OpenGL ES 1 context through EGL (Mesa's)
  libgles-dev  # the OpenGL ES 1.1 headers the hardware engine's canvas is written against (its entry points come through EGL)
  libegl-mesa0 libgl1-mesa-dri  # Mesa's EGL and its software rasterizers (llvmpipe, softpipe): the GL tests draw headless on the surfaceless platform
  xvfb xauth  # Xvfb: the windowed program's tests on a virtual display of their own
  libimage-exiftool-perl  # exiftool: writes the XMP packet that the MP4 reader's XMP search must find
  xdotool  # real X pointer events and the window's map and unmap: the calendar's journey through its window
  x11-utils  # xprop: the window's size hints (resizable: no maximum size)
  tshark wireshark-common  # tshark and text2pcap: the independent decoder of the RTMP chunk writer's output
  coturn  # turnserver: the loopback TURN relay of the RTMFP relay client's allocations; tshark also decodes its STUN messages
  tinyproxy  # the HTTP proxy the CONNECT tests lead through to nginx's RTMP module
  socat netcat-openbsd  # socat: the far UDP peer of the datagram socket tests; nc: the TCP client of the server socket tests
  libnginx-mod-rtmp  # nginx with its RTMP module: the loopback media server of the RTMP handshake and connection tests
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
