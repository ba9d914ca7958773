# Entry points for a fresh Debian 12 machine: `make test` installs what is missing, builds
# everything and runs every test (CTest, then every fuzz target, three minutes in all).

BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
# Shared by every fuzz target.
FUZZ_SECONDS ?= 180
RELEASE_DIR ?= build-release
PREFIX ?= $(HOME)/.local
JOBS ?= $(shell nproc)

.PHONY: deps configure build test ctest fuzz bench format run release install

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

ctest: build
	./scripts/with-test-services.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

fuzz: deps
	cmake --preset fuzz
	cmake --build $(FUZZ_DIR) --target fuzz_all -j $(JOBS)
	./scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The Release build type of the program itself (tests and benchmarks are built by `build`).
release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DVORNTERM_BUILD_TESTS=OFF -DVORNTERM_BUILD_BENCH=OFF
	cmake --build $(RELEASE_DIR) --target vornterm -j $(JOBS)

test: ctest release fuzz

# Installs VornTerm into PREFIX (default ~/.local) and registers it as the vornterm:// handler.
install: configure
	cmake --build $(BUILD_DIR) --target vornterm -j $(JOBS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	-update-desktop-database $(PREFIX)/share/applications

bench: build
	./scripts/run-bench.sh $(BUILD_DIR)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Builds and starts VornTerm; without a display it runs under Xvfb (useful for smoke tests).
run: configure
	cmake --build $(BUILD_DIR) --target vornterm -j $(JOBS)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD_DIR)/app/vornterm; \
	else \
	  echo "No display found: starting VornTerm under Xvfb (xvfb-run -a); stop it with Ctrl+C."; \
	  xvfb-run -a -s '-screen 0 1280x800x24' ./$(BUILD_DIR)/app/vornterm; \
	fi
