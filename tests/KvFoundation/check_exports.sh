#!/usr/bin/env bash
# Checks the exported surface of libKvFoundation2.so (argument 1) against its sources (argument 2):
# every static member declared in include/Mirtavel/IKv*.h is exported as Mirtavel::IKv*::Name, no symbol
# names a hidden Kv* implementation class, and jsoncpp is linked as its own shared library.
set -euo pipefail
lib=$1
src=$2
fail=0
symbols=$(nm -DC --defined-only "$lib")

# Static members of the interfaces: "static <type> Name(" in the public headers (inline templates excepted).
while read -r header; do
    class=$(basename "$header" .h)
    for name in $(grep -E '^\s+static [^=]*\b[A-Za-z_][A-Za-z0-9_]*\(' "$header" | grep -v 'return ' |
        sed -E 's/^\s+static [^(]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/' | sort -u); do
        [ "$name" = "Variadic" ] && continue
        if ! grep -qE "Mirtavel::$class::$name(\[abi:cxx11\])?\(" <<<"$symbols"; then
            echo "not exported: Mirtavel::$class::$name"
            fail=1
        fi
    done
done < <(ls "$src"/include/Mirtavel/IKv*.h)

for constant in KvErrorCodeSucceed KvErrorCodeIO KvErrorCodeCancelled KvErrorCodeUnImpl KvErrorCodeEOF \
    KvErrSuccess KvErrFailure KvErrTimeout KvInfiniteTimeOut IKvData::KvMaxDataSize \
    IKvProcessHelper::ProcessIDNone IKvZipCompression::CLNoCompression IKvZipCompression::CLBestSpeed \
    IKvZipCompression::CLBestCompression IKvZipCompression::CLDefCompression; do
    if ! grep -qE " Mirtavel::$constant$" <<<"$symbols"; then
        echo "not exported: Mirtavel::$constant"
        fail=1
    fi
done

# Hidden implementation classes: every "class Kv..." of the library's private headers.
for class in $(grep -rhoE '^class Kv[A-Za-z0-9_]+' "$src"/*.h "$src"/LINUX/*.h 2>/dev/null | awk '{print $2}' | sort -u); do
    if grep -E "Mirtavel::$class([^A-Za-z0-9_]|$)" <<<"$symbols"; then
        echo "exported symbol of hidden class $class"
        fail=1
    fi
done

if ! readelf -d "$lib" | grep -q 'NEEDED.*libjsoncpp\.so'; then
    echo "libjsoncpp.so is not a needed shared library"
    fail=1
fi
if grep -qE ' T Json::' <<<"$symbols"; then
    echo "jsoncpp code is linked into the library"
    fail=1
fi

[ $fail -eq 0 ] && echo "exports ok"
exit $fail
