#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from
# its seed corpus: scripts/fuzz.sh [SECONDS per target, default 60] [TARGET...]
# New inputs go to a scratch corpus, crashes to $VESK_FUZZ_BUILD/fuzz-artifacts/.
# With 0 seconds each target only runs its seed corpus once (the check CI makes).
# Exits non-zero when any target finds a crash, a leak or a sanitizer report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${VESK_FUZZ_BUILD:-$root/build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    # Every target fuzz/CMakeLists.txt declares whose source is there.
    for name in $(sed -n 's/^vesk_fuzz(\([A-Za-z0-9_]*\).*/\1/p' "$root/fuzz/CMakeLists.txt"); do
        if [ -f "$root/fuzz/$name.cpp" ]; then targets+=("$name"); fi
    done
fi

# Lets ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVESK_FUZZ=ON -DVESK_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -- -j"$(nproc)"

# Undefined behaviour counts as a finding, as a crash does.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
failed=()
for target in "${targets[@]}"; do
    mkdir -p "$root/fuzz/corpus/$target"
    if [ "$seconds" -eq 0 ]; then
        echo "== $target: seed corpus"
        if ! "$build/fuzz/$target" -runs=0 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$target-" \
            "$root/fuzz/corpus/$target" >"$artifacts/$target.log" 2>&1; then
            tail -n 40 "$artifacts/$target.log"
            failed+=("$target")
        fi
        continue
    fi
    scratch=$(mktemp -d)
    echo "== $target: ${seconds}s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$scratch" "$root/fuzz/corpus/$target"; then
        failed+=("$target")
    fi
    rm -rf "$scratch"
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "failed: ${failed[*]} (inputs in $artifacts)" >&2
    exit 1
fi
echo "all targets ran clean"
