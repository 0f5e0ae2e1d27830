#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang-format  # the format test
  libgtest-dev libgmock-dev libbenchmark-dev
  libgc-dev  # Boehm's collector: the reference of the collector benchmarks
  libmbedtls-dev  # AES, SHA-256 and the big numbers of Diffie-Hellman
  openssl  # the command-line reference of the crypto tests
  libssl-dev  # libcrypto: the reference of the crypto benchmark only
  python3 nodejs
  python3-numpy  # the 4x4 matrix tests check against numpy
  tzdata  # the zone database: localtime_r and the zone tests' python3 zoneinfo
  libpcre2-dev  # the RegExp class compiles and matches its patterns with PCRE2
  pcre2-utils  # pcre2test: the reference of the RegExp group-offset tests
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
