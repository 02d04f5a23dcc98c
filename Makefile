# The two commands a fresh Debian 12 machine needs: `make run` and `make test`.
BUILD ?= build
ARGS ?=

.PHONY: deps build run test bench package format

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

run: build
	$(BUILD)/app/kestrune $(ARGS)

test:
	scripts/test

# The .deb lands here, beside the sources, for `sudo apt install ./kestrune_*.deb`.
package: build
	rm -f $(BUILD)/kestrune_*.deb kestrune_*.deb
	cmake --build $(BUILD) --target package
	cp $(BUILD)/kestrune_*.deb .

bench: build
	scripts/bench $(BUILD)

format:
	find core platform ui app tests bench \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 clang-format -i
