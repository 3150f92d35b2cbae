# Thin wrappers; the logic lives in scripts/.
.PHONY: run test bench setup build assets clean lint

run: build
	scripts/run.sh

test: build
	scripts/test.sh

bench: build
	scripts/bench.sh

setup:
	scripts/setup.sh

build: setup
	scripts/build.sh

assets: setup
	scripts/build.sh assets

lint: setup
	npx eslint .

clean:
	rm -rf build dist-web web/assets/bank web/assets/chambers web/assets/listening web/assets/specimen \
	  web/assets/specimen2 web/assets/brand web/assets/product web/assets/fonts web/assets/mediapipe
