#!/usr/bin/env bash
# Builds and runs every test: a normal build, then an AddressSanitizer + UndefinedBehaviorSanitizer
# build, then a ThreadSanitizer build of the suites with threaded tests (target m_thread_suites)
# that runs the tests labelled `threads`. The normal build's tests include the layer check and
# the check that setup.bin, built there also as shipped, carries no test code. Exits non-zero on
# any failure, and when a run created or changed the machine's /Library, /Applications, /System
# or /Users. The sanitizer build also runs the fuzz targets over their seeds. The benchmarks are
# compiled in the normal build's folder, not run. While a stage's tests run, the next builds
# compile at idle priority, on what those tests leave of the processors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
status=0

# Tests write only in their own folders; a program that installs runs inside the end-to-end
# harness's private root (tests/installer/e2e). The first line of defence works where the folders
# already exist: a test program that asks for a fixed system folder before moving the root ends
# with a message (io/MSystemPath.cpp), the tools the tests start move it before main
# (tools/sandbox), and SystemRoot.EveryTestProgramMovesIt checks every program of each build. This
# comparison of the four folders before and after the run is the second. Each object of the four
# folders, or their absence.
machine_folders() {
  local folder
  for folder in /Library /Applications /System /Users; do
    if [ -e "$folder" ]; then find "$folder" -printf '%p %y %m %U %G %s %T@\n' | sort; else echo "$folder absent"; fi
  done
}
machine_before=$(machine_folders)

# The X11 window-system tests (label test_gui_x11) need a display: they run under Xvfb, the rest
# without one. The server must not reset when its last client leaves: a test that connects while
# it resets finds no display.
x11_label='^test_gui_x11$'
# The real FFT's largest orders (gigabytes each) run apart, two tests at a time (about 4 GB at
# most): label fft-large after the normal build's tests; label fft-huge (about 4 GB) only by hand.
fft_labels='^fft-(large|huge)$'
# The downloads past the memory cap at full size (600 MiB bodies, some seconds each) run apart as
# well: label download-large, after the normal build's tests; the default run keeps smaller bodies.
large_labels="$fft_labels|^download-large\$"
# The clang build of the fuzz targets with the fuzzer (scripts/fuzz.sh builds it so): label
# fuzz-clang, only by hand; the sanitizer build makes the same targets and runs them over their seeds.
# The installation of the largest payload a header holds (minutes of disk work): label
# payload-large, only by hand.
by_hand='^(fuzz-clang|payload-large)$'

# Extra ctest arguments of the X11 label's run (the sanitizer stage sets them).
x11_retry=()

# Each stage's line names the time it begins.
# The processor time so far is the children's that have been waited for (a build in the
# background counts once it is collected).
times_file=$(mktemp)
stage() {
  times > "$times_file"
  echo "== $1 == $(date -u +%H:%M:%S), $((SECONDS / 60)):$(printf %02d $((SECONDS % 60))) in," \
    "processor time so far (user, system) $(tail -n 1 "$times_file")"
}

# Configures and builds a test build of the installer: its window script player, its servers on
# the loopback address.
build_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DMSETUP_SCRIPTING=ON -DMSETUP_LOOPBACK=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# Work in the background runs at idle priority: it gets only the processor time the tests in
# front leave (the X11 tests mostly wait for their servers, the large downloads run one at a
# time), so they never wait for it. Its output is printed when it is collected; a build that
# fails there ends the run, as in front.
declare -A background_pid
in_background() {
  local name=$1; shift
  (
    chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
    "$@"
  ) > "build/background-$name.log" 2>&1 &
  background_pid[$name]=$!
}
collect() {
  local name=$1 rc=0
  wait "${background_pid[$name]}" || rc=$?
  unset "background_pid[$name]"
  echo "-- $name (in the background), collected $(date -u +%H:%M:%S) --"
  cat "build/background-$name.log"
  return $rc
}
# A run that ends early (a failed build, an interrupt) ends the work still in the background,
# each process after those it started.
stop_tree() {
  local child
  for child in $(pgrep -P "$1"); do stop_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
trap 'for pid in "${background_pid[@]}"; do stop_tree "$pid"; done; rm -f "$times_file"' EXIT
trap 'exit 130' INT TERM

# The X11 tests in two shards, each on a display of its own and one test at a time there (windows
# of parallel tests on one screen would overlap and expose each other). Most of their time is
# spent waiting for the server and the window manager, so two shards halve the stage.
x11_shards=2
run_x11() {
  local dir=$1 shard rc=0 pids=()
  for ((shard = 1; shard <= x11_shards; shard++)); do
    # Display numbers of their own per shard: two servers started at once never pick the same one.
    (cd "$dir" && xvfb-run -a -n $((100 * shard)) -s "-screen 0 1440x900x24 -noreset" \
       ctest --output-on-failure -j 1 --timeout 600 "${x11_retry[@]}" -I "$shard,,$x11_shards" -L "$x11_label") \
      > "$dir/x11-shard-$shard.log" 2>&1 &
    pids+=($!)
  done
  for ((shard = 1; shard <= x11_shards; shard++)); do
    wait "${pids[shard - 1]}" || rc=1
    echo "-- X11 tests, shard $shard of $x11_shards --"
    cat "$dir/x11-shard-$shard.log"
  done
  return $rc
}

# The thread sanitizer's build of the suites with threaded tests.
build_tsan() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DM_TSAN=ON \
    -DM_BUILD_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$jobs" --target m_thread_suites
}

stage "normal build"
# The benchmarks are measuring tools, not tests: they are not run here, but they are compiled (in
# the background of the sanitizer stage) so that no change breaks one unseen.
build_suite build -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DM_BUILD_BENCH=ON \
  -DM_BENCH_IN_ALL=OFF
# Unoptimised: the instrumentation makes optimising the libraries about as costly as the rest of
# their compiling; at -O0 this build takes half the time and its tests about a fifth more, and the
# sanitizers check every access either way. It starts before the normal tests: on two processors
# the builds are most of the run, and they take whatever time those tests leave unused (a test that
# waits for a child, a server or a time-out; the last long tests of a run, on one processor).
in_background asan build_suite build-asan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" -DM_SANITIZE=ON \
  -DM_BUILD_BENCH=OFF
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600 -LE "$x11_label|$large_labels|$by_hand") || status=1
run_x11 build || status=1
# The large orders spend much of their time faulting in fresh pages: malloc asks for huge pages
# (where the kernel grants them on request) for their gigabyte buffers.
(cd build && GLIBC_TUNABLES=glibc.malloc.hugetlb=1 ctest --output-on-failure -j 2 --timeout 600 -L '^fft-large$') \
  || status=1
(cd build && ctest --output-on-failure -j 1 --timeout 600 -L '^download-large$') || status=1
stage "sanitizer build (ASan + UBSan)"
collect asan || exit 1
# The leak check stops every thread at exit; Mesa's software-rendering and shader-cache threads
# once crashed its tracer after an OpenGL test had passed: those tests draw on one thread here.
# The tracer still crashes now and then at the exit of a passed OpenGL test on a loaded machine
# ("Tracer caught signal 11"): an X11 test must fail three runs to fail this stage.
x11_retry=(--repeat until-pass:3)
# The thread sanitizer's build and the benchmarks compile behind the sanitizer's tests, for the
# same reason. There each suite of a test program is one test, its cases run in one process: a
# process costs the sanitizers about half a processor-second to start and end (cmake/MSuiteTests.cmake).
in_background tsan build_tsan
in_background bench cmake --build build -j "$jobs" --target benchmarks
(cd build-asan && LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=detect_leaks=1 \
   UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs" --timeout 600 \
   -LE "$x11_label|$large_labels") || status=1
LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_x11 build-asan || status=1
x11_retry=()
# Under the sanitizers only real orders 24 and 25 of the large label (the staging copy of every
# form, the nested level of SSE2), a minute or two; the full label would take many.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j 2 --timeout 600 -L '^fft-large$' -R 'order2[45]') || status=1
stage "thread sanitizer build (tests labelled threads)"
collect tsan || exit 1
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" --timeout 600 \
  -L '^threads$') || status=1

stage "benchmarks (compiled, not run)"
collect bench || status=1
stage "end"

if ! changes=$(diff <(echo "$machine_before") <(machine_folders)); then
  echo "The tests created or changed the machine's own folders (< before, > after):"
  echo "$changes"
  status=1
fi
exit $status
