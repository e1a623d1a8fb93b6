#!/bin/bash
# Installs what the build and the tests need on Debian 12, then configures
# and builds one tree. Usage: tools/setup.sh <release|test|bench>
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-release}"
case "$kind" in release | test | bench) ;; *) echo "usage: $0 <release|test|bench>" >&2; exit 2 ;; esac

# What the program needs to build and run.
packages=(
  cmake ninja-build g++ ccache pkg-config lld
  qt6-base-dev libgl-dev
  qt6-svg-dev qt6-translations-l10n
  fonts-ipafont-gothic fonts-ipafont-mincho
  # the Latin faces the first training file learns
  fonts-dejavu-core fonts-liberation
  tesseract-ocr tesseract-ocr-jpn
  poppler-utils qpdf
)
# The tests and benchmarks add their frameworks, the oracles and rivals
# they compare with (never linked into the program) and the fuzzers.
if [[ $kind != release ]]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    libtiff-dev libtiff-tools libleptonica-dev
    ghostscript hp2xx imagemagick
    python3-ezdxf libdxflib-dev potrace fontconfig
    librecad
    # drawings of another source for the conversion's quality kit
    openscad-testing-data
    unpaper
    clang libclang-rt-14-dev
    # the headers of the compiler plugin that checks the library batches
    libclang-14-dev
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The test tree keeps what a sanitizer's report and a backtrace need (line
# tables, functions and their inlined frames) but no variables or types:
# the full debug information took a fifth of every compile. The test
# programs' own files build at -O0: they are most of the tree's compile
# time, and most of their run time is in the libraries, still at -O1.
# clang builds it: it compiles the test files in little more than half of
# g++'s time, and its undefined-behaviour check also covers float-to-int
# conversions that overflow. The release tree stays with g++. The fuzz
# targets build in the test tree too, on its libraries with libFuzzer's
# coverage added, instead of compiling every library again in a tree of
# their own. Its test programs compile their files in batches
# (TM_UNITY_TESTS): a cold build spends about 40 % less on them; its
# libraries too (TM_UNITY_LIBS, checked by a compiler plugin): about 44 %
# less.
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTM_BUILD_TESTS=OFF -DTM_BUILD_BENCH=OFF) ;;
  # The benchmarks build in the release tree, beside the program.
  bench)   flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTM_BUILD_TESTS=OFF -DTM_BUILD_BENCH=ON) ;;
  test)    flags=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DTM_SANITIZE=ON -DTM_WERROR=ON -DTM_TEST_COMPILE_OPTIONS=-O0 -DTM_FUZZ=ON -DTM_UNITY_TESTS=ON -DTM_UNITY_LIBS=ON) ;;
esac
tree=$kind
[[ $kind == bench ]] && tree=release
cmake -S . -B "build/$tree" -G Ninja "${flags[@]}" >/dev/null
# The test tree builds what the tests and fuzzers start, not the benchmarks
# beside them.
targets=()
[[ $kind == test ]] && targets=(--target test_programs fuzz_all)
cmake --build "build/$tree" "${targets[@]}"
