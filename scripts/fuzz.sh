#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/ and runs each for SECONDS
# (default 60), starting from its seed corpus in tests/fuzz/corpus/<name>.
# New inputs go to build-fuzz/corpus/<name>; a failing input is written to
# build-fuzz/findings/ and the script exits non-zero.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(body_reader router token nullable env_file)

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_FUZZ=ON >/dev/null
fi
ninja -C build-fuzz $(printf 'korvel-fuzz-%s ' "${targets[@]}")

mkdir -p build-fuzz/findings
status=0
for name in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$name"
  echo "== $name: ${seconds}s"
  if ! build-fuzz/tests/fuzz/korvel-fuzz-"$name" -max_total_time="$seconds" -max_len=4096 \
      -artifact_prefix="build-fuzz/findings/$name-" -print_final_stats=1 \
      "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name" 2>"build-fuzz/$name.log"; then
    status=1
    echo "!! $name found a failure: see build-fuzz/$name.log and build-fuzz/findings/"
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "build-fuzz/$name.log" || true
done
exit $status
