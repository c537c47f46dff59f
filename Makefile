# Convenience targets over CMake; README.md names the two that matter.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: configure build run test bench fuzz clean web web-test web-serve

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only the app and its resources: the window opens without building every test first.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target colouring-book
	$(BUILD)/app/colouring-book

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

# Fuzz targets (fuzz/) in a build of their own: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Each target runs FUZZ_SECONDS, FUZZ_JOBS targets at once:
# `make fuzz FUZZ_SECONDS=600 FUZZ_JOBS=4 JOBS=6`. `make test` replays their seeds.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
# clang 16: clang 14 lacks what libstdc++ 12 needs for std::source_location.
FUZZ_CC ?= clang-16
FUZZ_CXX ?= clang++-16
fuzz:
	scripts/install-deps --fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DCOLOURING_BOOK_FUZZ=ON -DCOLOURING_BOOK_TESTS=OFF -DCOLOURING_BOOK_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run $(FUZZ_BUILD)

# The browser build (README, "In a browser"): the page, its .js, .wasm and resource
# pack in build-web/, built with Debian's emscripten against libraries built from
# Debian's source packages (tools/web/build-deps, cached in ~/.cache/colouring-book-web).
# The resources come from the desktop build's folder.
WEB_BUILD ?= build-web
web:
	scripts/install-deps --web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS) --target resources
	tools/web/build-web $(WEB_BUILD) $(abspath $(BUILD))/resources $(JOBS)

# The browser tests (web/test/): headless Chromium from Debian drives the page.
web-test: web
	cmake --build $(BUILD) -j$(JOBS) --target colouring-book
	tools/web/run-web-tests $(WEB_BUILD) $(abspath $(BUILD))/app/colouring-book

# Serves build-web/ on http://127.0.0.1:8000/ (WEB_PORT) to try the page in a browser.
WEB_PORT ?= 8000
web-serve: web
	node web/test/serve.js $(WEB_BUILD) $(WEB_PORT)

clean:
	rm -rf $(BUILD) $(WEB_BUILD)
