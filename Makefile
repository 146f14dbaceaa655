# Two set-up commands: `make run` and `make test`. Both install what is
# missing first, then build with CMake + Ninja into build/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench fuzz clean format

all: build

# --- front end (ui/): ui/dist is built before CMake configures, so the embedding sees it ---
# Vite rewrites index.html on every build, so it stands for the whole output.
UI_DIST := ui/dist/index.html
UI_SOURCES := $(shell find ui \( -name node_modules -o -name dist \) -prune -o -type f -print)

$(UI_DIST): $(UI_SOURCES) | deps
	cd ui && npm run build --silent
# --- end front end ---

deps:
	@bash scripts/install-deps.sh

configure: deps $(UI_DIST)
	@cmake -S . -B $(BUILD_DIR) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/desktop/diduraziv

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd ui && npm test --silent
	cd ui && DIDURAZIV_BIN=$(abspath $(BUILD_DIR))/desktop/diduraziv npm run e2e --silent

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bench_all
	@cmake --build $(BUILD_DIR) --target run_bench

# libFuzzer run of the page parser on a copy of the seed corpus.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_WORK_DIR := fuzz-corpus-work

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DWIKI_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target parse_page_fuzz extract_text_fuzz
	rm -rf $(FUZZ_WORK_DIR)/parse_page && mkdir -p $(FUZZ_WORK_DIR)/parse_page
	cp fuzz/corpus/parse_page/* $(FUZZ_WORK_DIR)/parse_page/
	$(FUZZ_BUILD_DIR)/fuzz/parse_page_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=16384 \
	  -artifact_prefix=$(FUZZ_WORK_DIR)/ $(FUZZ_WORK_DIR)/parse_page
	rm -rf $(FUZZ_WORK_DIR)/extract_text && mkdir -p $(FUZZ_WORK_DIR)/extract_text
	cp fuzz/corpus/extract_text/* $(FUZZ_WORK_DIR)/extract_text/
	$(FUZZ_BUILD_DIR)/fuzz/extract_text_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	  -artifact_prefix=$(FUZZ_WORK_DIR)/ $(FUZZ_WORK_DIR)/extract_text

clean:
	rm -rf $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')
