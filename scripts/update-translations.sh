#!/usr/bin/env bash
# Collects every translatable text of lokvista_win (tr(), QCoreApplication::translate, forms) into the
# program's catalogues lokvista_win/shell/translations/Lokvista-win_<xx>.ts, keeping the translations
# already made. Rerun it after adding or changing texts, translate every entry it reports unfinished
# (keep placeholders such as %1), and commit the .ts files; the build compiles them.
#   scripts/update-translations.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BINS=$(qtpaths6 --query QT_HOST_BINS 2>/dev/null || echo /usr/lib/qt6/bin)
DIR=lokvista_win/shell/translations
TS=()
for lang in fr pt it de es ja; do
    TS+=("$DIR/Lokvista-win_$lang.ts")
done

# No source locations: they would change every catalogue at every edit of a source line. Texts that
# left the sources are dropped: kept, they outnumbered the live changes of a round and hid them from review,
# and a branch that still has a text brings its translation back when it merges (git keeps every one).
"$BINS/lupdate" -locations none -no-obsolete -source-language en_US -extensions h,cpp,ui lokvista_win \
    -ts "${TS[@]}"

status=0
for ts in "${TS[@]}"; do
    open=$(grep -c 'type="unfinished"' "$ts" || true)
    if [ "$open" -gt 0 ]; then
        echo "$ts: $open text(s) to translate"
        status=1
    fi
done
exit $status
