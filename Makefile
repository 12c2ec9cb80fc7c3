# Developer targets. On a machine without make, ./setup installs it first and runs the same
# targets; `make run` and `make test` install what is missing, as every target does.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

# $(call configure,PRESET,FOLDER): a build folder from one of CMakePresets.json's presets.
configure = cmake --preset $(1) -B $(2) $(CMAKE_FLAGS) >/dev/null
CTEST = ctest --output-on-failure --no-tests=error -j$(JOBS)
FORMAT_SOURCES = $(shell find src tests bench soak fuzz -name '*.cpp' -o -name '*.h')

.PHONY: run build test test-unit test-asan test-tsan test-fuzz fuzz fuzz-build soak bench install uninstall package format format-check deps deps-test clean

run: build
	./$(BUILD)/tavi

deps:
	scripts/install-deps run

deps-test:
	scripts/install-deps test

build: deps
	$(call configure,release,$(BUILD))
	cmake --build $(BUILD) -j$(JOBS)

# Every test, the desktop ones inside a private X server and sound server (the gnome and kde ones
# each start a headless gnome-shell or KWin of their own), then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzzer.
# The desktop tests share one X server and run on real timing: a test that fails is run once
# more (ctest prints both tries), so a busy machine's hiccup does not fail the run; one that
# fails twice does.
test: deps-test
	$(call configure,release,$(BUILD))
	cmake --build $(BUILD) -j$(JOBS)
	scripts/test-session $(CTEST) --test-dir $(BUILD) --repeat until-pass:2
	$(MAKE) test-asan
	$(MAKE) test-fuzz

test-unit: deps-test
	$(call configure,release,$(BUILD))
	cmake --build $(BUILD) -j$(JOBS)
	$(CTEST) --test-dir $(BUILD) -L unit

test-asan: deps-test
	$(call configure,asan,$(BUILD)-asan)
	cmake --build $(BUILD)-asan -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(CTEST) --test-dir $(BUILD)-asan -L unit

test-tsan: deps-test
	$(call configure,tsan,$(BUILD)-tsan)
	cmake --build $(BUILD)-tsan -j$(JOBS)
	TSAN_OPTIONS=halt_on_error=1 $(CTEST) --test-dir $(BUILD)-tsan -L unit

# The parsers of outside input under libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer), each over its committed corpus in fuzz/corpus.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 600

fuzz-build:
	scripts/install-deps fuzz
	$(call configure,fuzz,$(FUZZ_BUILD))
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

test-fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) smoke

# Every target for FUZZ_SECONDS, all at once.
fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Long use: 10,000 dial sessions on the simulated platform under AddressSanitizer (live
# allocations at the 1,000th and the last, leaks at exit), then 1,000 sessions and a pointer
# flood on the desktop agent under Xvfb, then 20 crossing floods over the dial of an agent built
# with AddressSanitizer (none may wedge; Escape closes the dial within 100 ms after each).
soak:
	scripts/install-deps bench
	$(call configure,asan,$(BUILD)-asan)
	cmake --build $(BUILD)-asan -j$(JOBS) --target sim_sessions tavi
	ASAN_OPTIONS=detect_leaks=1 $(BUILD)-asan/soak/sim_sessions 10000
	$(call configure,release,$(BUILD))
	cmake --build $(BUILD) -j$(JOBS)
	scripts/test-session soak/desktop-soak.sh $(BUILD)
	RUNS=20 scripts/test-session soak/crossing-floods.sh $(BUILD)-asan $(BUILD)

bench:
	scripts/install-deps bench
	$(call configure,release,$(BUILD))
	cmake --build $(BUILD) -j$(JOBS)
	scripts/test-session scripts/run-benchmarks $(BUILD)

# The agent, its desktop entry, icon and login autostart entry. A PREFIX inside your home folder
# (PREFIX=$$HOME/.local) starts it at your logins only; the default starts it for everyone (sudo).
install:
	@test -f $(BUILD)/CMakeCache.txt || $(MAKE) build
	cmake --build $(BUILD) -j$(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what the last `make install` from this build folder installed.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "uninstall: no $(BUILD)/install_manifest.txt: nothing was installed from $(BUILD)" >&2; exit 1; }
	xargs -r -d '\n' -I{} rm -fv "$(DESTDIR){}" < $(BUILD)/install_manifest.txt

# A Debian package, $(BUILD)/tavi_<version>_<arch>.deb, for `sudo apt install ./$(BUILD)/tavi_*.deb`.
package:
	scripts/install-deps package
	$(call configure,release,$(BUILD))
	cmake --build $(BUILD) -j$(JOBS) --target package

# C++ sources against .clang-format: `make format` rewrites them, `make format-check` (CI) lists
# what differs and fails.
format:
	scripts/install-deps format
	clang-format -i $(FORMAT_SOURCES)

format-check:
	scripts/install-deps format
	clang-format --dry-run --Werror $(FORMAT_SOURCES)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
