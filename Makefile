# Lexara: `make run` builds and starts Lexara on a ready data folder,
# `make test` builds and runs every test. Both install missing Debian
# packages first.

BUILD      ?= build
# The tests' main build: Release, as a user or a distribution builds it,
# and stopped by any warning in the program's own code.
TEST_BUILD ?= build-release
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DATA       ?= $(BUILD)/data
WORDS      ?= cat cats walked running happily knives went "ice cream" "  "

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
TEST_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DLEXARA_WERROR=ON

.PHONY: all deps build build-test build-asan run run-cli package test test-release test-asan test-fuzz bench format clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_BUILD) $(TEST_CMAKE_FLAGS)
	cmake --build $(TEST_BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DLEXARA_SANITIZE=ON -DLEXARA_BENCH=OFF \
	  -DLEXARA_GUI=OFF -DLEXARA_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The web engine's sandbox cannot run as root (CI runs as root).
ROOT_ENV := $(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1,)
# The window tests need a display: a virtual one when there is none.
XVFB := $(if $(DISPLAY)$(WAYLAND_DISPLAY),,xvfb-run -a -s "-screen 0 1280x1024x24")

run: build
	$(BUILD)/lexara-make-demo data/demo/demo.txt $(DATA)
	bash scripts/prepare-run-data.sh $(BUILD) $(DATA)
	$(ROOT_ENV) $(BUILD)/lexara --data-dir $(DATA)

# The command-line front end on the demo data.
run-cli: build
	$(BUILD)/lexara-make-demo data/demo/demo.txt $(DATA)
	$(BUILD)/lexara-cli --data-dir $(DATA) lookup $(WORDS)

# The Debian package, $(BUILD)/lexara_VERSION-RELEASE_ARCH.deb (cmake/packaging.cmake).
package: build
	cd $(BUILD) && cpack -G DEB

test: test-release test-asan test-fuzz

test-release: build-test
	cd $(TEST_BUILD) && $(ROOT_ENV) $(XVFB) ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets (clang++, every target instrumented): replays the kept
# crash inputs and the seeds, then fuzzes each target for FUZZ_SECONDS.
test-fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLEXARA_FUZZ=ON -DLEXARA_TESTS=OFF -DLEXARA_BENCH=OFF -DLEXARA_GUI=OFF -DLEXARA_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	bash bench/run.sh $(BUILD)

# Rewrites every C++ source as clang-format writes it (.clang-format); the
# tests check that nothing is left to rewrite.
FORMAT_SOURCES = git ls-files -- 'src/*.cc' 'src/*.h' 'tools/*.cc' 'tools/*.h' 'tests/*.cc' \
  'tests/*.h' 'bench/*.cc' 'bench/*.h' 'fuzz/*.cc' 'fuzz/*.h'
format: deps
	$(FORMAT_SOURCES) | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
