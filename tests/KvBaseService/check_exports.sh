#!/usr/bin/env bash
# Checks the exported surface of libKvBaseService.so (argument 1) against its sources (argument 2): every
# static member and every key constant declared in include/Mirtavel/IKv*.h is exported, no symbol names a
# hidden Kv* implementation class, and the foundation library is linked as its own shared library.
set -euo pipefail
lib=$1
src=$2
fail=0
symbols=$(nm -DC --defined-only "$lib")

source "$(dirname "$0")/../common/KvExportChecks.sh"
kv_check_statics "$src"
kv_check_hidden_classes "$src"

for constant in $(grep -ohE 'extern const std::string Kv[A-Za-z]+' "$src"/include/Mirtavel/IKv*.h | awk '{print $4}'); do
    if ! grep -qE " Mirtavel::$constant(\[abi:cxx11\])?$" <<<"$symbols"; then
        echo "not exported: Mirtavel::$constant"
        fail=1
    fi
done

if ! readelf -d "$lib" | grep -q 'NEEDED.*libKvFoundation2\.so'; then
    echo "libKvFoundation2.so is not a needed shared library"
    fail=1
fi

[ $fail -eq 0 ] && echo "exports ok"
exit $fail
