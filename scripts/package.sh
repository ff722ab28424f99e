#!/usr/bin/env bash
# Builds the Debian package (build-package/drask_VERSION_ARCH.deb) with Debian's hardening flags,
# then, with --check, runs the checks a package must pass: lintian, the desktop entry and the
# metainfo validators, its file list, and whether apt can resolve its dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-package}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CFLAGS="$(dpkg-buildflags --get CFLAGS)" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS)"
export CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRASK_TESTS=OFF -DDRASK_BENCH=OFF > /dev/null
cmake --build "$build_dir" -j"$(nproc)"
(cd "$build_dir" && rm -f drask_*.deb && cpack -G DEB > /dev/null)
package=$(ls "$build_dir"/drask_*.deb)
echo "package: $package ($(du -h "$package" | cut -f1))"
[ "${1:-}" = "--check" ] || exit 0

echo "== contents"
dpkg-deb -c "$package"
echo "== control"
dpkg-deb -f "$package"
echo "== lintian"
# Errors fail the check; warnings are printed. Running as root is what lintian warns about itself.
lintian --fail-on error --allow-root --tag-display-limit 0 "$package"
echo "== desktop entry and metainfo"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
echo "== dependencies"
apt-get install --simulate "./$package" > "$unpacked/simulate.txt" || { cat "$unpacked/simulate.txt"; exit 1; }
grep -E "^(Inst|Conf) drask" "$unpacked/simulate.txt"
echo "package checks passed"
