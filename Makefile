# `make run` and `make test` are the two commands of the README; both install what they need.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test deps build-release build-test bench fuzz clean

deps:
	tools/install-deps

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build-release
	./build/release/app/pigmora $(ARGS)

# Tests run under AddressSanitizer and UndefinedBehaviorSanitizer.
build-test: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# ctest runs each test in its own process; every binary then runs whole as well, so that state
# one test leaves behind for the next shows.
test: build-test
	ctest --preset asan -j $(JOBS)
	JOBS=$(JOBS) tools/run-test-binaries build/asan

bench: build-release
	tools/run-benchmarks

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

clean:
	rm -rf build
