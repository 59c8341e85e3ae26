# Thin wrapper over the CMake presets. `make demo` and `make test` install what is missing first
# (the presets build the tests, so everything of scripts/install-deps --tests).
PRESET ?= default
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo asan tsan bench install clean format

all: build

deps:
	./scripts/install-deps --tests

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET)

asan:
	$(MAKE) test PRESET=asan

tsan:
	$(MAKE) test PRESET=tsan

demo: build
	./scripts/demo build/$(PRESET)

bench: build
	./bench/run-all build/$(PRESET)

install: build
	cmake --install build/$(PRESET)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build
