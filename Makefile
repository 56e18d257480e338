# The commands of the README: `make play`, `make test`, `make bench` and `make package`.
# Each first installs the Debian packages that it needs and are missing (scripts/setup.sh).
#
# make play     builds the programs, the tool and the program disk in $(BUILD), one line a
#               step (the build's own output goes to $(BUILD)/make.log, shown on failure),
#               and starts the game, which finds its two disks by itself.
# make test     builds everything, warnings as errors, in several trees at once, sharing
#               $(JOBS) jobs: $(BUILD); $(SANITIZED) with AddressSanitizer and
#               UndefinedBehaviorSanitizer (by clang, with the fuzz targets, when it can);
#               $(RELEASE) (GCC, Release) and $(CLANG) (clang, Release), both of which must
#               build without a warning; and the Debian package. Then it runs every test in
#               $(BUILD), $(SANITIZED) and $(RELEASE), and lintian on the package.
# make bench    runs every benchmark, each to its end, and names each one that missed a goal.
# make package  builds the .deb in $(PACKAGE)/package with Debian's hardening flags.
# make web      builds the browser edition in $(WEB)/web (make serve serves it).

BUILD ?= build
SANITIZED ?= build-asan
RELEASE ?= build-release
CLANG ?= build-clang
PACKAGE ?= build-package
WEB ?= build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

CLANGXX := $(shell command -v clang++-14 2>/dev/null)
CLANGCC := $(shell command -v clang-14 2>/dev/null)
CLANG_COMPILERS = -DCMAKE_CXX_COMPILER=$(CLANGXX) -DCMAKE_C_COMPILER=$(CLANGCC)

# A finding stops the program, and so fails its test.
SANITIZER_OPTIONS := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
                     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# No test may run for ever: a hang fails like any other fault.
CTEST = ctest --output-on-failure -j$(JOBS) --timeout 900

# $(call step,TEXT,LOG,COMMAND): one line for the step; the command's output goes to LOG and
# is shown only when it fails.
step = printf '%s\n' "$(1)"; mkdir -p "$(dir $(2))"; \
       if ! { $(3); } >>"$(2)" 2>&1; then cat "$(2)"; echo "failed: $(1) (log: $(2))"; exit 1; fi
# What counts as a warning in a build's log: the compiler's and linker's, and CMake's.
WARNINGS := 'warning:|CMake Warning'
# A comma inside a $(call) argument.
, := ,

# Ninja builds the libraries side by side where the Makefiles generator takes them one after
# another; a tree that is already configured keeps its generator. Ninja takes no jobs from
# make's job server: the trees' Ninja builds take turns (the project folder is their lock),
# each with $(JOBS) jobs, while their configuring still runs side by side.
NINJA := $(shell command -v ninja 2>/dev/null)
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(NINJA),-G Ninja))
build_tree = if [ -f $(1)/build.ninja ]; then flock $(CURDIR) cmake --build $(1) -j$(JOBS); \
             else cmake --build $(1); fi

# emscripten's node tools look for acorn among Debian's node modules.
WEB_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: all setup-play setup-package setup-test play test bench package clean \
        trees tree-build tree-sanitized tree-release tree-clang tree-package \
        web web-build web-for-test serve bench-web

all: play-build

setup-play:
	@scripts/setup.sh play
setup-package:
	@scripts/setup.sh package
setup-test:
	@scripts/setup.sh test

# Only what playing needs; a tree that is already configured keeps its options.
.PHONY: play-build
play-build: setup-play
	@rm -f $(BUILD)/make.log
	@$(call step,Configuring $(BUILD),$(BUILD)/make.log,cmake -S . -B $(BUILD) \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) $(call generator,$(BUILD)))
	@$(call step,Building the programs$(,) the tool and the program disk,$(BUILD)/make.log,\
	  cmake --build $(BUILD) -j$(JOBS) --target quizzatron progcopy knowfile program_disk)

play: play-build
	@echo "Starting $(BUILD)/bin/quizzatron (Ctrl+F4 puts the data disk in, and the Zorvane disk back)"
	@"$(BUILD)/bin/quizzatron"

# The trees are configured side by side and built as NINJA above says (with the Makefiles
# generator side by side, each `cmake --build` taking its jobs from make's job server).
# The browser edition comes after them: its program disk and font are $(BUILD)'s. Its page
# test plays it once, beside $(BUILD)'s game: the release tree leaves that test out.
test: setup-test
	@$(MAKE) --no-print-directory -j$(JOBS) trees
	@$(MAKE) --no-print-directory web-for-test
	$(CTEST) --test-dir $(BUILD)
	$(SANITIZER_OPTIONS) $(CTEST) --test-dir $(SANITIZED)
	$(CTEST) --test-dir $(RELEASE) -E '^web_page$$'
	@$(MAKE) --no-print-directory lintian

trees: tree-build tree-sanitized tree-release tree-clang tree-package

# $(call tree,DIR,CMAKE OPTIONS[,SHELL PREFIX]): configure (after the prefix, which may set
# the compiler's flags) and build with warnings as errors, the output in DIR/make.log; the
# build must also be free of any other warning (the linker's, CMake's).
define tree
	@rm -f $(1)/make.log
	@$(call step,Configuring $(1),$(1)/make.log,$(3) cmake -S . -B $(1) -DQZ_WERROR=ON $(2) \
	  $(call generator,$(1)))
	+@$(call step,Building $(1),$(1)/make.log,$(call build_tree,$(1)))
	@if grep -E $(WARNINGS) $(1)/make.log; then echo "failed: $(1) built with warnings"; exit 1; fi
endef

tree-build:
	$(call tree,$(BUILD),-DBUILD_TESTING=ON -DQZ_BENCH=ON -DQZ_WEB_FOLDER=$(abspath $(WEB))/web)

# clang builds the sanitized tree when it can build fuzz targets, which then come with it.
# (Asked only when that tree is built: the probe compiles a program.)
FUZZ_PROBE := extern \"C\" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }
CAN_FUZZ = $(shell [ -n "$(CLANGXX)" ] && echo "$(FUZZ_PROBE)" | \
  $(CLANGXX) -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2>/dev/null && echo yes)
tree-sanitized:
	$(if $(CAN_FUZZ),,@echo "test: no clang++-14 with libFuzzer: the sanitized build uses the default compiler, the fuzz targets are skipped")
	$(call tree,$(SANITIZED),-DQZ_SANITIZE=ON -DQZ_BENCH=OFF $(if $(CAN_FUZZ),$(CLANG_COMPILERS)))

tree-release:
	$(call tree,$(RELEASE),-DCMAKE_BUILD_TYPE=Release -DQZ_BENCH=OFF -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc)

tree-clang:
ifneq ($(CLANGXX),)
	$(call tree,$(CLANG),-DCMAKE_BUILD_TYPE=Release -DQZ_BENCH=OFF $(CLANG_COMPILERS))
else
	@echo "test: no clang++-14: the clang build is left out"
endif

# The package's tree: Debian's build flags with every hardening feature, installed in /usr.
HARDENED = eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"; \
           export CXXFLAGS="$$CXXFLAGS $$CPPFLAGS" CFLAGS="$$CFLAGS $$CPPFLAGS";
PACKAGE_OPTIONS = -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
                  -DQZ_DEBIAN_DOCS=ON
tree-package:
	$(call tree,$(PACKAGE),$(PACKAGE_OPTIONS),$(HARDENED))
	@rm -f $(PACKAGE)/cpack.log
	@$(call step,Packing $(PACKAGE)/package/,$(PACKAGE)/cpack.log,cd $(PACKAGE) && cpack -G DEB)
	@ls $(PACKAGE)/package/*.deb

package: setup-package
	@$(MAKE) --no-print-directory -j$(JOBS) tree-package
	@$(MAKE) --no-print-directory lintian

# The browser edition: one static folder, $(WEB)/web. Its program disk and font come from
# the native build in $(BUILD).
web: play-build
	@scripts/setup.sh web
	@$(call step,Building the icons' tool,$(BUILD)/make.log,cmake --build $(BUILD) -j$(JOBS) --target icongen)
	@$(MAKE) --no-print-directory web-build

web-build:
	@rm -f $(WEB)/make.log
	@$(call step,Configuring $(WEB),$(WEB)/make.log,$(WEB_ENV) emcmake cmake -S . -B $(WEB) \
	  -DCMAKE_BUILD_TYPE=MinSizeRel -DQZ_WERROR=ON -DQZ_NATIVE_BUILD=$(abspath $(BUILD)) \
	  $(call generator,$(WEB)))
	@$(call step,Building $(WEB),$(WEB)/make.log,$(WEB_ENV) cmake --build $(WEB) -j$(JOBS))
	@echo "The browser edition is in $(WEB)/web/"

serve: web
	node web/serve.mjs $(WEB)/web $(or $(PORT),8080)

# The tests play the browser edition when it can be built here (setup installs emscripten
# where the distribution has it); its test says so when it skips.
web-for-test:
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web-build; \
	else echo "test: no emscripten: the browser edition is not built, its test is skipped"; fi

# The browser edition's figures: transfer, first frame, idle processor use, tone pacing.
bench-web: web
	@web/test/deps.sh $(abspath $(WEB))/node
	QZ_WORK=$(abspath $(WEB))/node node web/bench/bench.mjs $(WEB)/web $$(command -v chromium)

# lintian fails on any error; its warnings and notes are shown.
.PHONY: lintian
lintian:
	@echo "lintian $(PACKAGE)/package/*.deb"
	@lintian --info --fail-on error $(PACKAGE)/package/*.deb && echo "lintian: no error"

# Every benchmark runs even when an earlier one missed its goal; the missed ones are named
# at the end and fail the command. A benchmark misses a goal when it ends with a status other
# than 0 or reports an error (google-benchmark's "ERROR OCCURRED").
bench: setup-test
	@rm -f $(BUILD)/make.log
	@$(call step,Configuring $(BUILD),$(BUILD)/make.log,cmake -S . -B $(BUILD) -DQZ_BENCH=ON \
	  $(call generator,$(BUILD)))
	@$(call step,Building $(BUILD),$(BUILD)/make.log,cmake --build $(BUILD) -j$(JOBS))
	@missed=""; for b in $(BUILD)/bench/bench_*; do \
	  case "$$b" in *.log|*.status) continue;; esac; [ -x "$$b" ] || continue; \
	  echo "== $$b"; { "$$b"; echo $$? >"$$b.status"; } 2>&1 | tee "$$b.log"; \
	  if [ "$$(cat "$$b.status")" != 0 ] || grep -q 'ERROR OCCURRED' "$$b.log"; then \
	    missed="$$missed $$(basename $$b)"; fi; \
	done; \
	if [ -n "$$missed" ]; then echo "bench: goals missed by:$$missed"; exit 1; fi; \
	echo "bench: every goal met"

clean:
	rm -rf $(BUILD) $(SANITIZED) $(RELEASE) $(CLANG) $(PACKAGE) $(WEB)

