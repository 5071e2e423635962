# Thin wrapper over the CMake presets, so the usual two commands work on a fresh clone.
JOBS ?= $(shell nproc)

# Configures and builds one preset, whole or only some targets: $(call preset,NAME[,TARGETS]).
preset = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS)$(if $(2), --target $(2))

# Runs one preset's tests, then names each test that was skipped and why (tools/skipped-tests,
# from ctest's JUnit report); fails as ctest does: $(call ctest_preset,NAME).
ctest_preset = rm -f build/$(1)/junit.xml; status=0; \
  ctest --preset $(1) --output-junit $(CURDIR)/build/$(1)/junit.xml || status=$$?; \
  tools/skipped-tests build/$(1)/junit.xml || status=1; exit $$status

.PHONY: all build run test asan fuzz format format-check package package-check screenshots clean \
	web web-serve web-tools web-package hardening-check \
	bench web-bench emulators pc-console fresh-debian-test door-test door-bench door-fleet-test \
	door-fleet-bench web-test web-serve-test web-lighthouse web-a11y

# The version, as CMake has it (cmake/version.cmake), for the names of the packages.
VERSION := $(shell cmake -P cmake/print-version.cmake)

all: build

build:
	$(call preset,release,nightjar)

# The optimised reader checked for Debian's hardening flags (hardening-check, from devscripts),
# and for needing no shared library but the C library's.
hardening-check: build
	tools/check-hardening build/release

# Build and start the reader on this terminal.
run: build
	./build/release/nightjar

# Build and pass every test (unit tests and the end-to-end runs in a pseudo-terminal), and name
# every test that was skipped, with its reason. ./nightjar-dev test installs what they need first.
test:
	$(call preset,debug)
	@$(call ctest_preset,debug)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(call preset,asan)
	@$(call ctest_preset,asan)

# A short libFuzzer run over every fuzz target (FUZZ_SECONDS each).
FUZZ_SECONDS ?= 10
fuzz:
	$(call preset,fuzz)
	./fuzz/run-all build/fuzz $(FUZZ_SECONDS)

# The labs: heavy rigs apart from the everyday suite, each a folder with a run script, a
# README and a group of packages.txt (docs/contributing.md, Labs). Each target below is the one
# way into its lab.
export JOBS

BENCH_IDLE_SECONDS ?= 5
# The benchmark table: idle CPU, key-to-screen time, bytes per screen, start-up and memory.
bench:
	bench/run native $(BENCH_IDLE_SECONDS)

# The whole tour in real terminal emulators under Xvfb, every screen checked cell by cell, and
# the Terminals table (printed, and written into docs/terminals.md). EMULATORS names some
# ("xterm st"), or "ci" for those CI runs; the default is all of them. Each one that cannot run
# here is skipped, and says why. EMULATOR_JOBS of them run side by side, each on an X server of
# its own.
EMULATORS ?= all
EMULATOR_SIZES ?= 80x25 80x24
EMULATOR_JOBS ?= $(shell n=$$(( $(JOBS) / 4 )); [ $$n -lt 1 ] && n=1; [ $$n -gt 4 ] && n=4; echo $$n)
emulators:
	$(call preset,release,nightjar nightjar_tour)
	labs/emulators/run build/release/nightjar build/release/tools/nightjar_tour \
	  --emulators "$(EMULATORS)" --sizes "$(EMULATOR_SIZES)" --jobs $(EMULATOR_JOBS)

# The whole tour on the Linux console: Debian's kernel (fetched once into build/pc-console/kernel
# by apt-get download) boots in QEMU without KVM and the reader runs on tty1, with vgacon in PC
# text mode, every screen read from the VGA text buffer and checked cell by cell, code and
# colour; then with fbcon on the bochs DRM driver, checked from QEMU's picture of the screen;
# then vgacon again as a code page 437 terminal straight to its font, the reader with --cp437.
# PC_CONSOLES names some of them. Needs qemu-system-x86 and busybox-static (and for fbcon the
# Python imaging of make emulators).
PC_CONSOLES ?= vgacon fbcon vgacon-cp437
pc-console:
	$(call preset,release,nightjar nightjar_tour)
	labs/pc-console/run build/release/nightjar build/release/tools/nightjar_tour \
	  --consoles "$(PC_CONSOLES)"

# The README's two commands on a fresh Debian 12, debootstrapped into build/fresh-debian (kept
# there for the next run), as an ordinary user with sudo: ./nightjar-dev run shows the reader's
# screens, ./nightjar-dev test passes with no test skipped, both with the package lists removed
# and with them there, and a second run installs nothing. Needs root; installs debootstrap.
fresh-debian-test:
	labs/fresh-debian/run

# The SSH door: the reader behind a real sshd of the test's own on 127.0.0.1, with real ssh
# clients (needs openssh-server and openssh-client, and root: it makes a test account); and the
# telnet door behind inetutils' and BusyBox's telnetd, with telnet callers in tmux (each case
# skipped by name without inetutils-telnetd, busybox-static, inetutils-telnet or tmux).
door-test:
	labs/door/run test

# Concurrent callers at DOOR_CALLERS, each step reported: memory, idle CPU, first-screen times.
DOOR_CALLERS ?= 100 250 500
door-bench:
	labs/door/run bench $(DOOR_CALLERS)

# The door as a fleet: three door hosts (an sshd each on 127.0.0.11-13, one host key) behind a
# real HAProxy on 127.0.0.10 run from packaging/haproxy/nightjar-door.cfg, with real ssh clients
# from addresses of their own (needs haproxy too, and root, as door-test does).
door-fleet-test:
	labs/door/run fleet-test

# FLEET_CALLERS at once through the balancer, each step reported: first-screen times, HAProxy's
# CPU and memory per connection, idle CPU. Raises kernel.pty.max for the run (two a caller).
FLEET_CALLERS ?= 1000 2000 3000
door-fleet-bench:
	labs/door/run fleet-bench $(FLEET_CALLERS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# A Debian package of the reader and its manual page: build/release/nightjar_<version>_<arch>.deb.
# Install it with `apt install ./build/release/nightjar_*.deb`.
package: build
	cd build/release && cpack -G DEB

# The package as Debian takes it: lintian finds no error or warning (informational tags are
# shown), the copyright file is machine-readable, the changelog is at the package's version, the
# door's settings name /usr/bin/nightjar, the HAProxy and nftables examples are there (and
# pass haproxy -c and nft -c where installed), and so are the telnet door's systemd units
# (systemd-analyze verify, where installed). Needs lintian, dpkg-dev and python3-debian.
package-check: package
	tests/packaging/deb_check.sh build/release/nightjar_$(VERSION)_$$(dpkg --print-architecture).deb

# The pictures in docs/screenshots/, drawn afresh from the reader's own screens (PNGs need
# rsvg-convert), and the web edition's page as headless Chromium shows it.
screenshots: web-tools
	$(call preset,debug,nightjar_screenshot)
	./tools/make-screenshots build/debug/tools/nightjar_screenshot docs/screenshots
	node tools/web-screenshot.mjs docs/screenshots/web.png

# The web edition: build/web holds index.html, its style sheets and scripts, nightjar.wasm, the
# fonts and issue.txt (the issue as plain text, from the reader built natively alongside), the
# licences, and a .gz and a .br of every file that compresses: as it ships, each file but
# index.html, issue.txt and the licences named after its content (nightjar.3f2a9c1e.js). The
# wasm preset's build makes all of it (tools/web/CMakeLists.txt). Needs emscripten (with
# NODE_PATH set as Debian's package needs), fonttools with python3-brotli, brotli,
# fonts-dejavu-core and console-setup-linux.
export NODE_PATH ?= /usr/share/nodejs
WEB_PORT ?= 8080

web:
	emcmake cmake --preset wasm
	cmake --build --preset wasm -j $(JOBS)

# Serves build/web on this machine only, as any static server would.
web-serve: web
	@echo "The issue is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

# The web edition end to end in the system's headless Chromium, in Firefox ESR and in WebKitGTK
# (MiniBrowser through webkit2gtk-driver, under Xvfb) where they are installed, against the golden
# screens and the reader's own model of every screen (labs/browsers). puppeteer-core from npm
# drives the first two, a small WebDriver client of the tests' own the third.
WEB_NODE_MODULES = labs/browsers/node_modules/.package-lock.json
$(WEB_NODE_MODULES): labs/browsers/package.json labs/browsers/package-lock.json
	cd labs/browsers && npm ci --no-audit --no-fund

# What drives the page besides build/web: puppeteer-core, and the screens the model expects.
web-tools: web $(WEB_NODE_MODULES)
	$(call preset,debug,nightjar_web_expected)

web-test: web-tools
	labs/browsers/run e2e

# Lighthouse's four categories (performance, accessibility, best practices, SEO) of build/web's
# first screen, on a phone and on a desktop, in the system's headless Chromium: 100 in each, the
# performance that of the median of five runs (labs/browsers/lighthouse). Prints each run's
# scores and metrics, and what costs any category its points.
web-lighthouse: web $(WEB_NODE_MODULES)
	labs/browsers/run lighthouse

# The web edition heard through the Orca screen reader (default settings, speech through
# speech-dispatcher and espeak-ng) in real Firefox ESR and Chromium windows under Xvfb, keys
# typed as X key events: A11Y_LOADS loads in each, the whole tour on each, every load checked
# from Orca's log for keys that did not reach the reader and screens heard twice (labs/a11y).
A11Y_LOADS ?= 10
web-a11y: web-tools
	labs/a11y/run $(A11Y_LOADS)

# The web edition's benchmark table: page weight, time to the first screen, idle CPU, key to screen
# in Chromium, and the first screen in Firefox and WebKit where they are installed.
web-bench: web-tools
	bench/run web $(BENCH_IDLE_SECONDS)

# build/nightjar-web-<version>.tar.gz: the folder to put on any web server, as build/web holds it
# (docs/web-hosting.md says how to serve it).
WEB_PACKAGE = build/nightjar-web-$(VERSION).tar.gz
web-package: web
	tar -C build -czf $(WEB_PACKAGE) --owner=0 --group=0 \
	  --transform 's|^web|nightjar-web-$(VERSION)|' web
	@echo "wrote $(WEB_PACKAGE)"

# The package unpacked behind Debian's nginx with packaging/nginx/nightjar-web.conf (and the
# brotli module), on 127.0.0.1: every file's encodings and headers, and the whole issue read in
# Chromium with the Content-Security-Policy enforced, then a visit from the cache; the same in
# Firefox ESR and WebKitGTK where they are installed. Needs nginx and
# libnginx-mod-http-brotli-static; installs nothing.
web-serve-test: export NIGHTJAR_WEB_PACKAGE = $(CURDIR)/$(WEB_PACKAGE)
web-serve-test: web-package web-tools
	labs/browsers/run serve

clean:
	rm -rf build
