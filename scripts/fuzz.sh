#!/usr/bin/env bash
# Builds the libFuzzer targets of tools/fuzz with clang (AddressSanitizer and UBSan) in build-fuzz
# and runs each for a while. Not part of the normal build; the tests build (never run) them.
#   scripts/fuzz.sh [seconds per target, default 180] [target ...]
#   scripts/fuzz.sh --build-only <build folder> [jobs]   (every target and seed tool, nothing run)
# Corpora grow in build-fuzz/corpus/<target>; crashes land in build-fuzz/crashes/<target>. A crash
# found here becomes a regression test in tests/io (tests/audio for AudioLoad, MpegDecode and
# Mp3Load, tests/draw for ImageLoad, tests/presets for PresetFile and PresetExchange, tests/generators
# for SignalGeneratorStore, EnvelopeStore and HarmonicAnalysis).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(XmlLoad XmlLoadCompressed ResourceLibrary LargeResourceLibrary MultiFileIndex HttpReply AudioLoad MpegDecode
  Mp3Load ImageLoad RichText PresetFile PresetExchange SignalGeneratorStore EnvelopeStore HarmonicAnalysis)

# Configures the fuzz build in $1 with the compiler flags $3, the sanitizers' instrumentation ON or
# OFF ($4), and builds the targets $5... with $2 jobs, and the seed tools.
build() {
  local dir=$1 jobs=$2 flags=$3 sanitize=$4
  shift 4
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=$flags" \
    -DM_FUZZ=ON -DM_FUZZ_SANITIZE="$sanitize" -DM_BUILD_TESTS=OFF -DM_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" $(printf -- '--target fuzz_%s ' "$@") --target mkaudioseeds --target mkmpegseeds \
    --target mkmp3seeds
}

if [ "${1:-}" = "--build-only" ]; then
  # Unoptimised, without debug information and without the sanitizers' instrumentation (the
  # coverage stays): under half the compiling, and what compiles and links
  # is the same.
  build "${2:?build folder}" "${3:-2}" "-O0" OFF "${all_targets[@]}"
  exit 0
fi

seconds=${1:-180}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${all_targets[@]}")
fi

# The libFuzzer runtime is only a recommendation of Debian's clang package.
if ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-dev
fi

build build-fuzz "${FUZZ_JOBS:-4}" "-O1 -g" ON "${targets[@]}"

# Seeds: the sample texts as they are, deflated (for the compressed target, whose first byte
# chooses) and wrapped into libraries.
seed_dir=build-fuzz/seeds
rm -rf "$seed_dir" && mkdir -p "$seed_dir"/{XmlLoad,XmlLoadCompressed,ResourceLibrary}
for f in tools/fuzz/seeds/xml/*; do
  name=$(basename "$f")
  cp "$f" "$seed_dir/XmlLoad/$name"
  { printf '\x01'; cat "$f"; } > "$seed_dir/XmlLoadCompressed/deflate-$name"
  { printf '\x00'; cat "$f"; } > "$seed_dir/XmlLoadCompressed/plain-$name"
  python3 - "$f" "$seed_dir/ResourceLibrary/$name.lib" <<'PY'
import struct, sys, zlib
header = open(sys.argv[1], 'rb').read()
data = b'AB' + zlib.compress(b'x')
open(sys.argv[2], 'wb').write(struct.pack('<III', 0, len(header), len(data)) + header + data)
PY
done

# Audio files built the way the tests build their fixtures (FLAC through libFLAC's encoder).
mkdir -p "$seed_dir/AudioLoad"
build-fuzz/tools/mkaudioseeds "$seed_dir/AudioLoad"
# MPEG streams: twolame tones and written Layer I frames, each behind the target's option byte.
mkdir -p "$seed_dir/MpegDecode"
build-fuzz/tools/mkmpegseeds "$seed_dir/MpegDecode"
# MPEG files for the loader: lame and twolame tones, bare and in the wrappers it recognises.
mkdir -p "$seed_dir/Mp3Load"
build-fuzz/tools/mkmp3seeds "$seed_dir/Mp3Load"

# Targets with committed seeds of their own (tools/fuzz/seeds/<target>).
for t in "${targets[@]}"; do
  mkdir -p "$seed_dir/$t"
  if [ -d "tools/fuzz/seeds/$t" ]; then cp tools/fuzz/seeds/"$t"/* "$seed_dir/$t/"; fi
done

status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  crashes=build-fuzz/crashes/$t
  mkdir -p "$corpus" "$crashes"
  echo "== fuzz_$t for ${seconds}s =="
  # The HTTP target has a dictionary of its own, the audio targets (binary formats) none, the others
  # the XML one.
  dict=()
  case $t in
    HttpReply) dict=(-dict=tools/fuzz/http.dict) ;;
    Xml* | ResourceLibrary | LargeResourceLibrary | MultiFileIndex | RichText | Preset* | SignalGeneratorStore | \
      EnvelopeStore) dict=(-dict=tools/fuzz/xml.dict) ;;
  esac
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/tools/fuzz/fuzz_$t" "$corpus" "$seed_dir/$t" "${dict[@]}" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" || status=1
done
exit $status
