# Thin wrapper over the CMake presets, so the usual two commands work on a fresh clone.
JOBS ?= $(shell nproc)

.PHONY: all build run test asan fuzz bench format format-check package screenshots clean

all: build

build:
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target nightjar

# Build and start the reader on this terminal.
run: build
	./build/release/nightjar

# Build and pass every test (unit tests and the end-to-end runs in a pseudo-terminal).
test:
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# A short libFuzzer run over every fuzz target (FUZZ_SECONDS each).
FUZZ_SECONDS ?= 10
fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	./fuzz/run-all build/fuzz $(FUZZ_SECONDS)

BENCH_IDLE_SECONDS ?= 5
# The benchmark table: idle CPU, key-to-screen time, bytes per screen, start-up and memory.
bench:
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	./build/bench/bench/nightjar_bench $(BENCH_IDLE_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# A Debian package of the reader and its manual page: build/release/nightjar_<version>_<arch>.deb.
# Install it with `apt install ./build/release/nightjar_*.deb`.
package: build
	cd build/release && cpack -G DEB

# The README's pictures, drawn afresh from the reader's own screens (PNGs need rsvg-convert).
screenshots:
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target nightjar_screenshot
	./tools/make-screenshots build/debug/tools/nightjar_screenshot docs/screenshots

clean:
	rm -rf build
