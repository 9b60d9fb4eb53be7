#!/bin/sh
# The portable build again, with clang and its sanitizers: the whole test
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded
# tests (the worker, stop, --jobs, the memory budget) under ThreadSanitizer,
# and each libFuzzer target for a fixed time from its seeds in fuzz/corpus/.
# Warnings are errors; any report fails the run.
#   tools/test-sanitizers.sh [FUZZ_SECONDS]    seconds per target, default 30
# An input a fuzzer finds is kept as build/asan/fuzz/crash-*; put it into
# fuzz/corpus/TARGET/ as a regression case once it is mended: every run
# starts with every file there.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
seconds=${1:-30}

sh tools/install-packages.sh test-sanitizers clang-14 libclang-rt-14-dev

cmake --preset linux-asan -DTILEMINT_WERROR=ON
cmake --build --preset linux-asan
ctest --preset linux-asan -j "$jobs"

cmake --preset linux-tsan -DTILEMINT_WERROR=ON
cmake --build --preset linux-tsan --target tilemint_tests tilemint-cli
ctest --preset linux-tsan -j "$jobs" -R '^(ConversionThread|CliTest|CliPortableTest|CliStop|MemoryBudget)\.'

# New inputs go to a scratch corpus; the seeds in the tree stay as they are.
# The profile checks run under the memory cap of one transform: a block
# Little CMS asks past it is a fault. The options parser writes its usage
# errors, which only fill the log.
for target in decode paths profile glob file_list options; do
    case $target in
        profile) flags=-malloc_limit_mb=64 ;;
        options) flags=-close_fd_mask=3 ;;
        *) flags= ;;
    esac
    scratch=build/asan/fuzz/corpus-$target
    log=build/asan/fuzz/$target.log
    mkdir -p "$scratch"
    if ! build/asan/fuzz/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=2560 $flags \
            -artifact_prefix=build/asan/fuzz/ "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "test-sanitizers: fuzz_$target found a fault; its input is in build/asan/fuzz/" >&2
        exit 1
    fi
    grep DONE "$log"
done
