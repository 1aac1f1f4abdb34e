#!/usr/bin/env bash
# Checks the exported surface of libKvBaseService.so (argument 1) against its sources (argument 2): every
# static member declared in include/Mirtavel/IKv*.h and every key constant declared there is exported, no
# symbol names a hidden Kv* implementation class, and the foundation library is linked as its own shared
# library.
set -euo pipefail
lib=$1
src=$2
fail=0
symbols=$(nm -DC --defined-only "$lib")

for header in "$src"/include/Mirtavel/IKv*.h; do
    class=$(basename "$header" .h)
    for name in $(grep -E '^\s+static [^=]*\b[A-Za-z_][A-Za-z0-9_]*\(' "$header" |
        sed -E 's/^\s+static [^(]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/' | sort -u); do
        if ! grep -qE "Mirtavel::$class::$name(\[abi:cxx11\])?\(" <<<"$symbols"; then
            echo "not exported: Mirtavel::$class::$name"
            fail=1
        fi
    done
    for constant in $(grep -oE 'extern const std::string (Kv[A-Za-z]+)' "$header" | awk '{print $4}'); do
        if ! grep -qE " Mirtavel::$constant(\[abi:cxx11\])?$" <<<"$symbols"; then
            echo "not exported: Mirtavel::$constant"
            fail=1
        fi
    done
done

for class in $(grep -hoE '^class Kv[A-Za-z0-9_]+' "$src"/*.h | awk '{print $2}' | sort -u); do
    if grep -E "Mirtavel::$class([^A-Za-z0-9_]|$)" <<<"$symbols"; then
        echo "exported symbol of hidden class $class"
        fail=1
    fi
done

if ! readelf -d "$lib" | grep -q 'NEEDED.*libKvFoundation2\.so'; then
    echo "libKvFoundation2.so is not a needed shared library"
    fail=1
fi

[ $fail -eq 0 ] && echo "exports ok"
exit $fail
