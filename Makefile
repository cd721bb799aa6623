# Set-up commands; each installs what is missing first (scripts/deps.sh).
BUILD_RUN  := build/release
BUILD_TEST := build/test
BUILD_DEMO := build/demo
BUILD_SERVE := build/serve
BUILD_FUZZ := build/fuzz
# Seconds each fuzz target runs (make fuzz; make test: a minute, make bench: ten)
FUZZ_TIJD  := 60
E2E_PORT   := 18443
DEMO_PORT  := 18444
GEN        := -G Ninja
# make install / make uninstall: the base directory (the user's own, no root needed)
PREFIX     := $(HOME)/.local

.PHONY: deps run install uninstall deb test fuzz serve demo bench clean

deps:
	@bash scripts/deps.sh

run: deps
	cmake -S . -B $(BUILD_RUN) $(GEN) -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF
	cmake --build $(BUILD_RUN)
	./$(BUILD_RUN)/tervalo-widget

# Builds like `run` and installs for the current user under PREFIX (scripts/install.sh).
install: deps
	cmake -S . -B $(BUILD_RUN) $(GEN) -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF
	cmake --build $(BUILD_RUN)
	bash scripts/install.sh "$(BUILD_RUN)" "$(PREFIX)"

# Removes what install put under PREFIX and the autostart entry; PURGE=1 also the settings.
uninstall:
	PURGE="$(PURGE)" bash scripts/uninstall.sh "$(PREFIX)"

# The Debian packages tervalo and tervalo-dienst (debian/), built with dpkg-buildpackage in a
# copy of the tree under build/deb (scripts/deb.sh); the .deb files are left in build/deb/.
deb: deps
	bash scripts/deb.sh build/deb

# Tests build the program against the local stand-in service (tools/standin).
test: deps
	cmake -S . -B $(BUILD_TEST) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTERVALO_SERVICE_URL=https://127.0.0.1:$(E2E_PORT) \
	  -DTERVALO_GEOCODER_URL=https://127.0.0.1:$(E2E_PORT) \
	  -DTERVALO_EXTRA_CA=$(CURDIR)/$(BUILD_TEST)/standin/ca.pem \
	  -DTERVALO_E2E_PORT=$(E2E_PORT)
	cmake --build $(BUILD_TEST)
	cd $(BUILD_TEST) && ctest --output-on-failure -j2
	$(MAKE) fuzz FUZZ_TIJD=60

# The fuzz targets of tests/fuzz in a build of their own (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), each run FUZZ_TIJD seconds from its seed corpus, two at a time
# (tests/fuzz/draai.sh); a crash or a sanitizer's report fails, its input left in
# $(BUILD_FUZZ)/fuzz-werk/<naam>/vondsten/.
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTERVALO_FUZZ=ON -DTERVALO_BUILD_TESTS=OFF
	cmake --build $(BUILD_FUZZ) --target fuzz
	bash tests/fuzz/draai.sh $(BUILD_FUZZ) $(FUZZ_TIJD)

clean:
	rm -rf build

# tervalo-dienst over TLS on loopback, serving the fictional example mosques, with a
# throw-away CA made at every start (tools/dienst/serve.sh). Ctrl-C stops it.
serve: deps
	cmake -S . -B $(BUILD_SERVE) $(GEN) -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF
	cmake --build $(BUILD_SERVE) --target tervalo-dienst voorbeeldmoskeeen_map
	bash tools/dienst/serve.sh $(BUILD_SERVE) $(DEMO_PORT)

# The widget against the service of `make serve` (run that first, in another terminal):
# built to ask https://127.0.0.1:$(DEMO_PORT) and to trust serve's CA. Search the mosque
# "voorbeeld" on the settings tab for a mosque's own times and its Friday line.
demo: deps
	cmake -S . -B $(BUILD_DEMO) $(GEN) -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF \
	  -DTERVALO_SERVICE_URL=https://127.0.0.1:$(DEMO_PORT) \
	  -DTERVALO_EXTRA_CA=$(CURDIR)/$(BUILD_SERVE)/tls/ca.pem
	cmake --build $(BUILD_DEMO) --target tervalo-widget
	@python3 -c "import ssl, urllib.request; urllib.request.urlopen('https://127.0.0.1:$(DEMO_PORT)/healthz', \
	  context=ssl.create_default_context(cafile='$(BUILD_SERVE)/tls/ca.pem'), timeout=5)" 2>/dev/null || \
	  { echo "no service on https://127.0.0.1:$(DEMO_PORT): start 'make serve' in another terminal first"; exit 1; }
	./$(BUILD_DEMO)/tervalo-widget

# Start-up figures of the real program against the stand-in on a private Xvfb (bench/startup.py),
# its start-up side by side with a Python/Tk script doing the same job (bench/vergelijk_tk.py),
# and the time to compute one day (bench/bench_berekening).
bench:
	@bash scripts/deps.sh python3-tk libbenchmark-dev wrk nginx nodejs
	cmake -S . -B build/bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF \
	  -DTERVALO_BUILD_BENCH=ON \
	  -DTERVALO_SERVICE_URL=https://127.0.0.1:18445 \
	  -DTERVALO_GEOCODER_URL=https://127.0.0.1:18445 \
	  -DTERVALO_EXTRA_CA=$(CURDIR)/build/bench/standin/ca.pem
	cmake --build build/bench
	cmake -S . -B build/bench-lokaal $(GEN) -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF
	cmake --build build/bench-lokaal --target tervalo-widget
	./build/bench/bench/bench_berekening
	./build/bench/bench/bench_rooster
	./build/bench/bench/bench_plaatsen
	python3 bench/startup.py --bin build/bench/tervalo-widget --port 18445 \
	  --ca $(CURDIR)/build/bench/standin/ca.pem
	python3 bench/vergelijk_tk.py --lokaal build/bench-lokaal/tervalo-widget \
	  --dienst build/bench/tervalo-widget --port 18445 --ca $(CURDIR)/build/bench/standin/ca.pem \
	  --ondergrens build/bench/bench/ondergrens
	python3 bench/dienst_bench.py --dienst build/bench/tervalo-dienst
	python3 bench/failover.py --dienst build/bench/tervalo-dienst
	python3 bench/replicas.py --dienst build/bench/tervalo-dienst
	python3 bench/soak.py --dienst build/bench/tervalo-dienst
	$(MAKE) fuzz FUZZ_TIJD=600
