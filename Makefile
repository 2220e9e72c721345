# Entry points; the scripts do the work (and install what is missing).
.PHONY: demo test build install package clean
PREFIX ?= /usr/local
demo:
	scripts/demo.sh
test:
	scripts/test.sh
build:
	scripts/deps.sh && scripts/build.sh build plain
# make install PREFIX=DIR (and DESTDIR=STAGE for a staged install). The prefix reaches the
# recipe through the environment, so no character of it is read by the shell.
export PREFIX
install: build
	cmake --install build --prefix "$$PREFIX"
# build/keepsake_VERSION_ARCH.deb, for apt install ./build/keepsake_*.deb
package: build
	cd build && cpack -G DEB
clean:
	rm -rf build build-sanitize
