#!/bin/sh
# The text tests measure glyphs of the face "Arial" resolves to, regular and bold; with any other
# face every metric is off. Checked once before them, so a missing package is one clear message
# instead of a page of metric mismatches.
for style in "" ":bold"; do
  file=$(fc-match -f '%{file}' "Arial$style:lang=ru")
  case "$file" in
    *LiberationSans*) ;;
    *)
      echo "The text tests need Liberation Sans for \"Arial$style\" (fontconfig gives \"$file\")." >&2
      echo "Install the Debian package fonts-liberation2 (scripts/install-deps.sh does)." >&2
      exit 1
      ;;
  esac
done
