# Checks shared by the export tests of the Kv libraries; sourced, with $symbols holding `nm -DC --defined-only`
# of the library and $fail counting failures.

# Every static member declared "static <type> Name(" in <source>/include/Mirtavel/IKv*.h (inline templates
# excepted) is exported as Mirtavel::IKv*::Name.
kv_check_statics() {
    local src=$1 header class name
    for header in "$src"/include/Mirtavel/IKv*.h; do
        class=$(basename "$header" .h)
        for name in $(grep -E '^\s+static [^=]*\b[A-Za-z_][A-Za-z0-9_]*\(' "$header" | grep -v 'return ' |
            sed -E 's/^\s+static [^(]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/' | sort -u); do
            [ "$name" = "Variadic" ] && continue
            if ! grep -qE "Mirtavel::$class::$name(\[abi:cxx11\])?\(" <<<"$symbols"; then
                echo "not exported: Mirtavel::$class::$name"
                fail=1
            fi
        done
    done
}

# No symbol names a hidden implementation class: any "class Kv..." of <source>'s private headers, at its root
# and in its private folders (LINUX/, HTTP/).
kv_check_hidden_classes() {
    local src=$1 class
    for class in $(grep -rhoE '^class Kv[A-Za-z0-9_]+' "$src"/*.h "$src"/*/*.h 2>/dev/null | awk '{print $2}' |
        sort -u); do
        if grep -E "Mirtavel::$class([^A-Za-z0-9_]|$)" <<<"$symbols"; then
            echo "exported symbol of hidden class $class"
            fail=1
        fi
    done
}
