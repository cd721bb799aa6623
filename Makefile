# Set-up commands; each installs what is missing first (scripts/deps.sh).
BUILD_RUN  := build/release
BUILD_TEST := build/test
BUILD_DEMO := build/demo
E2E_PORT   := 18443
DEMO_PORT  := 18444
GEN        := -G Ninja

.PHONY: deps run test demo bench clean

deps:
	@bash scripts/deps.sh

run: deps
	cmake -S . -B $(BUILD_RUN) $(GEN) -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF
	cmake --build $(BUILD_RUN)
	./$(BUILD_RUN)/tervalo-widget

# Tests build the program against the local stand-in service (tools/standin).
test: deps
	cmake -S . -B $(BUILD_TEST) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTERVALO_SERVICE_URL=https://127.0.0.1:$(E2E_PORT) \
	  -DTERVALO_GEOCODER_URL=https://127.0.0.1:$(E2E_PORT) \
	  -DTERVALO_EXTRA_CA=$(CURDIR)/$(BUILD_TEST)/standin/ca.pem \
	  -DTERVALO_E2E_PORT=$(E2E_PORT)
	cmake --build $(BUILD_TEST)
	cd $(BUILD_TEST) && ctest --output-on-failure -j2

clean:
	rm -rf build
