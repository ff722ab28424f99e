#!/usr/bin/env python3
"""Makes a manual page from its template and the program's own --help text, so the options
listed in the page are always the program's.

usage: make-man.py TEMPLATE PROGRAM VERSION DATE OUT.gz
"""
import gzip
import os
import subprocess
import sys


def roff_line(line: str) -> str:
    # Backslashes and hyphens as roff wants them; a line starting with '.' or "'" would be a
    # request, so it gets a zero-width escape in front.
    line = line.replace("\\", "\\e").replace("-", "\\-")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def main() -> int:
    template, program, version, date, out = sys.argv[1:6]
    # A bare environment: the text must not depend on whoever builds the page (a sanitizer
    # build's options pass through).
    env = {"PATH": "/usr/bin:/bin"}
    if "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True,
                               env=env).stdout
    lines = [roff_line(line) for line in help_text.rstrip("\n").split("\n")]
    with open(template, encoding="utf-8") as f:
        page = f.read()
    page = page.replace("@HELP@", "\n".join(lines)).replace("@VERSION@", version).replace("@DATE@", date)
    # No name and no time in the gzip header, so the same page compresses to the same bytes.
    with open(out, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as z:
            z.write(page.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
