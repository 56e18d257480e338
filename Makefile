# The two commands of the README: `make play` and `make test` (and `make bench`).
# Each installs the Debian packages that are missing, configures and builds in $(BUILD).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
DATA_HOME := $(if $(XDG_DATA_HOME),$(XDG_DATA_HOME),$(HOME)/.local/share)
# The second disk of drive A, where games are saved: Ctrl+F4 in the window puts it in.
DATA_DISK ?= $(DATA_HOME)/quizzatron/data-disk

.PHONY: all setup build play test bench clean

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j$(JOBS)

play: build
	@mkdir -p "$(DATA_DISK)"
	PC_DRIVE_A="$(abspath $(BUILD))/disk:$(DATA_DISK)" "$(BUILD)/bin/quizzatron"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

bench: build
	@set -e; for b in $(BUILD)/bench/bench_*; do \
	  if [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; \
	done

clean:
	rm -rf $(BUILD)
