#!/usr/bin/env bash
# Brings the catalogue up to date with the texts in src/: a new text comes in
# unfinished, for its English to be written in translations/brellix_en.ts; a text
# no longer in the sources goes. The test "catalogue" fails while any is unfinished.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
"$lupdate" -silent -recursive -extensions cpp,h -locations none -no-obsolete \
  -tr-function-alias QT_TRANSLATE_NOOP+=BRELLIX_REASON -source-language ja -target-language en \
  src -ts translations/brellix_en.ts
