# The two commands of the README: `make play` and `make test` (and `make bench`).
# Each installs the Debian packages that are missing, configures and builds in $(BUILD).
# `make test` also builds every test with AddressSanitizer and UndefinedBehaviorSanitizer in
# $(SANITIZED) and runs them there too; built by clang, that build also holds the fuzz
# targets, whose short runs are among its tests.

BUILD ?= build
SANITIZED ?= build-asan
WEB ?= build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
DATA_HOME := $(if $(XDG_DATA_HOME),$(XDG_DATA_HOME),$(HOME)/.local/share)
# The second disk of drive A, where games are saved: Ctrl+F4 in the window puts it in.
DATA_DISK ?= $(DATA_HOME)/quizzatron/data-disk

# A finding stops the program, and so fails its test.
SANITIZER_OPTIONS := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
                     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# No test may run for ever: a hang fails like any other fault.
CTEST = ctest --output-on-failure -j$(JOBS) --timeout 900

# emscripten's node tools look for acorn among Debian's node modules.
WEB_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: all setup build sanitized play test bench bench-web clean web serve web-for-test

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DQZ_WEB_FOLDER=$(abspath $(WEB))/web
	cmake --build $(BUILD) -j$(JOBS)

play: build
	@mkdir -p "$(DATA_DISK)"
	PC_DRIVE_A="$(abspath $(BUILD))/disk,ro,name=program disk:$(DATA_DISK),name=data disk" "$(BUILD)/bin/quizzatron"

# clang builds the sanitized tree when it can build fuzz targets, which then come with it.
FUZZ_PROBE := extern \"C\" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }
sanitized: setup
	@compilers=""; \
	if command -v clang++-14 >/dev/null && command -v clang-14 >/dev/null && \
	   echo "$(FUZZ_PROBE)" | clang++-14 -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2>/dev/null; then \
	  compilers="-DCMAKE_CXX_COMPILER=$$(command -v clang++-14) -DCMAKE_C_COMPILER=$$(command -v clang-14)"; \
	else \
	  echo "test: no clang++-14 with libFuzzer: the sanitized build uses the default compiler, the fuzz targets are skipped"; \
	fi; \
	echo cmake -S . -B $(SANITIZED) -DQZ_SANITIZE=ON $$compilers; \
	cmake -S . -B $(SANITIZED) -DQZ_SANITIZE=ON $$compilers
	cmake --build $(SANITIZED) -j$(JOBS)

# The browser edition: one static folder, $(WEB)/web. Its program disk and font come from
# the native build.
web: build
	@scripts/setup.sh --web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=MinSizeRel -DQZ_NATIVE_BUILD=$(abspath $(BUILD))
	$(WEB_ENV) cmake --build $(WEB) -j$(JOBS)
	@echo "The browser edition is in $(WEB)/web/"

serve: web
	node web/serve.mjs $(WEB)/web $(or $(PORT),8080)

# The tests play the browser edition when it can be built here (setup installs emscripten
# where the distribution has it); its test says so when it skips.
web-for-test: build
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web; \
	else echo "test: no emscripten: the browser edition is not built, its test is skipped"; fi

test: build sanitized web-for-test
	$(CTEST) --test-dir $(BUILD)
	$(SANITIZER_OPTIONS) $(CTEST) --test-dir $(SANITIZED)

bench: build
	@set -e; for b in $(BUILD)/bench/bench_*; do \
	  if [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; \
	done

# The browser edition's figures: transfer, first frame, idle processor use, tone pacing.
bench-web: web
	@web/test/deps.sh $(abspath $(WEB))/node
	QZ_WORK=$(abspath $(WEB))/node node web/bench/bench.mjs $(WEB)/web $$(command -v chromium)

clean:
	rm -rf $(BUILD) $(SANITIZED) $(WEB)
