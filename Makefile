# Entry points; the scripts do the work (and install what is missing).
.PHONY: demo test build clean
demo:
	scripts/demo.sh
test:
	scripts/test.sh
build:
	scripts/deps.sh && scripts/build.sh build plain
clean:
	rm -rf build build-sanitize
