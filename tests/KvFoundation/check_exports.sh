#!/usr/bin/env bash
# Checks the exported surface of libKvFoundation2.so (argument 1) against its sources (argument 2):
# every static member declared in include/Mirtavel/IKv*.h is exported as Mirtavel::IKv*::Name, no symbol
# names a hidden Kv* implementation class, and jsoncpp is linked as its own shared library.
set -euo pipefail
lib=$1
src=$2
fail=0
symbols=$(nm -DC --defined-only "$lib")

source "$(dirname "$0")/../common/KvExportChecks.sh"
kv_check_statics "$src"

for constant in KvErrorCodeSucceed KvErrorCodeIO KvErrorCodeCancelled KvErrorCodeUnImpl KvErrorCodeEOF \
    KvErrSuccess KvErrFailure KvErrTimeout KvInfiniteTimeOut IKvData::KvMaxDataSize \
    IKvProcessHelper::ProcessIDNone IKvZipCompression::CLNoCompression IKvZipCompression::CLBestSpeed \
    IKvZipCompression::CLBestCompression IKvZipCompression::CLDefCompression; do
    if ! grep -qE " Mirtavel::$constant$" <<<"$symbols"; then
        echo "not exported: Mirtavel::$constant"
        fail=1
    fi
done

kv_check_hidden_classes "$src"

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
