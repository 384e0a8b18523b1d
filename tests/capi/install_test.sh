#!/bin/sh
# Installs the build into a temporary prefix and builds a C and a C++ host
# against it, through find_package or through pkg-config, then runs them:
#   install_test.sh BUILD SOURCE find_package|pkg-config "EXTRA FLAGS"
# The exports of the installed library are the API's names and nothing else;
# each host must write its report.
set -eu
build=$1 source=$2 mode=$3 flags=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/cellforge-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
lib=$(ls "$prefix"/lib*/libcellforge.so.1)
for f in include/cellforge.h lib/cmake/Cellforge/CellforgeConfig.cmake lib/cmake/Cellforge/CellforgeConfigVersion.cmake \
         lib/pkgconfig/cellforge.pc; do
  [ -f "$prefix/$f" ] || { echo "install: $f is missing"; exit 1; }
done
others=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' |
         grep -v -e '^Cellforge' -e '^VariantClear$' -e '^SysFreeString$' -e '^CELLFORGE_1$' || true)
[ -z "$others" ] || { echo "install: the library exports more than the API:"; echo "$others" | head; exit 1; }
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libcellforge.so.1 ] || { echo "install: SONAME is '$soname'"; exit 1; }

bin=$work/bin
mkdir -p "$bin"
case $mode in
  find_package)
    cmake -S "$source/tests/capi/install_project" -B "$work/host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
          -DEXAMPLE_SOURCE="$source/examples/report.c" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
          >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
    cmake --build "$work/host" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
    cp "$work/host/report_c" "$work/host/report_cpp" "$bin/" ;;
  pkg-config)
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
    cc -std=c11 $flags "$source/examples/report.c" $(pkg-config --cflags --libs cellforge) -o "$bin/report_c"
    c++ -std=c++17 $flags "$source/tests/capi/install_project/host.cpp" $(pkg-config --cflags --libs cellforge) \
        -o "$bin/report_cpp"
    export LD_LIBRARY_PATH="$(pkg-config --variable=libdir cellforge)" ;;
  *) echo "install_test.sh: no mode $mode"; exit 2 ;;
esac

# The example's template, then both hosts.
/usr/bin/python3 "$source/examples/make_template.py" "$work/template.xlsx" >/dev/null
status=0
"$bin/report_c" "$work/template.xlsx" "$source/examples/logo.png" "$work/report.xlsx" >"$work/c.out" 2>&1 || status=$?
cat "$work/c.out"
if [ $status -ne 0 ] || [ ! -s "$work/report.xlsx" ]; then
  echo "install: the C host failed (status $status) or wrote no report"; exit 1
fi
status=0
"$bin/report_cpp" "$work/cpp.xlsx" >"$work/cpp.out" 2>&1 || status=$?
cat "$work/cpp.out"
if [ $status -ne 0 ] || [ ! -s "$work/cpp.xlsx" ]; then
  echo "install: the C++ host failed (status $status) or wrote no report"; exit 1
fi
echo "install: $mode hosts built and ran against $prefix"
