# Convenience targets over CMake; README.md names the two that matter.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: configure build run test bench clean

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

clean:
	rm -rf $(BUILD)
