# The front door. `make run` and `make test` install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: run build test test-unit test-asan test-tsan bench fuzz install uninstall package deps deps-test clean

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
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)
	scripts/test-session ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	$(MAKE) test-asan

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

# The parsers of untrusted bytes under libFuzzer, FUZZ_SECONDS each.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/install-deps fuzz
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=Debug -DTAVI_FUZZ=ON -DTAVI_TESTS=OFF >/dev/null
	cmake --build $(BUILD)-fuzz -j$(JOBS) --target fuzz_png_text_chunks fuzz_jpeg_layout
	for target in png_text_chunks jpeg_layout; do \
	  $(BUILD)-fuzz/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -max_len=65536 || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
