# The two commands a fresh Debian 12 machine needs: `make run` and `make test`.
BUILD ?= build
ARGS ?=

.PHONY: deps build run test bench format

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

run: build
	$(BUILD)/app/kestrune $(ARGS)

test:
	scripts/test

bench: build
	scripts/bench $(BUILD)

format:
	find core platform ui app tests bench \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 clang-format -i
