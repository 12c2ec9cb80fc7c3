# The front door. `make run` and `make test` install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: run build test test-unit test-asan test-tsan test-fuzz fuzz fuzz-build soak bench install uninstall package deps deps-test clean

run: build
	./$(BUILD)/tavi

deps:
	scripts/install-deps run

deps-test:
	scripts/install-deps test

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Every test, the desktop ones inside a private X server and sound server, then the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzzer.
test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)
	scripts/test-session ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	$(MAKE) test-asan
	$(MAKE) test-fuzz

test-unit: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) -L unit

test-asan: deps-test
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DTAVI_SANITIZE=address >/dev/null
	cmake --build $(BUILD)-asan -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD)-asan --output-on-failure -j$(JOBS) -L unit

test-tsan: deps-test
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DTAVI_SANITIZE=thread >/dev/null
	cmake --build $(BUILD)-tsan -j$(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD)-tsan --output-on-failure -j$(JOBS) -L unit

# The parsers of outside input under libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer), each over its committed corpus in fuzz/corpus.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 600

fuzz-build: deps-test
	CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

test-fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) smoke

# Every target for FUZZ_SECONDS, all at once.
fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Long use: 10,000 dial sessions on the simulated platform under AddressSanitizer (live
# allocations at the 1,000th and the last, leaks at exit), then 1,000 sessions and a pointer
# flood on the desktop agent under Xvfb.
soak:
	scripts/install-deps bench
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DTAVI_SANITIZE=address >/dev/null
	cmake --build $(BUILD)-asan -j$(JOBS) --target sim_sessions
	ASAN_OPTIONS=detect_leaks=1 $(BUILD)-asan/soak/sim_sessions 10000
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)
	scripts/test-session soak/desktop-soak.sh $(BUILD)

bench:
	scripts/install-deps bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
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
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
