#!/usr/bin/env python3
"""Fails when a file includes a header of a library its own target does not link, or a header of
the window system (SDL) outside src/platform, of the audio library (AL/) outside src/audio, or of
file watching (inotify) outside src/editor.

Reads the targets from the CMake files (add_library, add_executable, target_link_libraries) and
the quoted includes from the sources. An include "folder/Name.h" of an engine or tool folder
belongs to the library that compiles folder/Name.cpp, or, for a header without a source, to any
library of that folder. A file may include it when its target is that library or can see it: a
direct link of any kind, and from there the PUBLIC and INTERFACE links onwards, which is exactly
what carries the include folders.

Fuzz targets are made in a loop over a table, `set(<prefix>_fuzz_entries name:source:library:...)`
in fuzz/CMakeLists.txt: each entry becomes fuzz_<name> (the source) and replay_<name> (Replay.cpp
and the source), both linking the library, and they are checked as such. Targets whose name the
loop computes (`fuzz_${name}`) are read only through that table.
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
CMAKE_TREES = ["src", "tools", "app", "tests", "bench", "fuzz"]
INCLUDE_ROOTS = ["src", "tools"]  # "geometry/X.h" names src/geometry, "mkworld/X.h" tools/mkworld
KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE"}
# System libraries only one engine folder may speak to: the window system, the audio library,
# file watching and the generator's digest library.
# Tests may include them to drive their folder's code.
SYSTEM_HOMES = [(re.compile(r"\s*#\s*include\s+<SDL"), "src/platform"),
                (re.compile(r"\s*#\s*include\s+<AL/"), "src/audio"),
                (re.compile(r"\s*#\s*include\s+<sys/inotify\.h>"), "src/editor"),
                (re.compile(r"\s*#\s*include\s+<openssl/"), "tools/mkworld")]
SYSTEM_TREES = ["src", "tools", "app", "bench", "fuzz"]


def cmake_files():
    for tree in CMAKE_TREES:
        for folder, _, names in os.walk(os.path.join(ROOT, tree)):
            for name in sorted(names):
                if name == "CMakeLists.txt" or name.endswith(".cmake"):
                    yield folder, os.path.join(folder, name)


def commands(text):
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)", text):
        yield match.group(1), match.group(2).split()


def fuzz_tables(text, folder, sources, links):
    """The fuzz and replay targets of every `*_fuzz_entries` table in one CMake file."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\bset\s*\(\s*\w+_fuzz_entries\s+([^)]*)\)", text):
        for entry in match.group(1).split():
            fields = entry.split(":")
            if len(fields) < 3:
                raise SystemExit(f"check-layers: {folder}: a fuzz entry needs name:source:library, found {entry}")
            name, source, library = fields[:3]
            source = os.path.normpath(os.path.join(folder, source))
            replay = os.path.normpath(os.path.join(folder, "Replay.cpp"))
            for target, files in ((f"fuzz_{name}", [source]), (f"replay_{name}", [replay, source])):
                sources[target] = files
                links[target] = [(library, "PRIVATE")]


def read_targets():
    sources, links = {}, {}
    for folder, path in cmake_files():
        with open(path, encoding="utf-8") as f:
            text = f.read()
        fuzz_tables(text, folder, sources, links)
        for command, args in commands(text):
            name, rest = args[0], args[1:]
            if "$" in name:
                continue  # made in a loop; a table above names them
            if command == "target_link_libraries":
                scope = "PUBLIC"  # the plain signature propagates
                for arg in rest:
                    if arg in KEYWORDS:
                        scope = arg
                    else:
                        links.setdefault(name, []).append((arg, scope))
                continue
            files = []
            for arg in rest:
                if arg in KEYWORDS or "$" in arg:
                    arg = arg.replace("${CMAKE_CURRENT_SOURCE_DIR}", folder)
                    if "$" in arg or arg in KEYWORDS:
                        continue
                files.append(os.path.normpath(os.path.join(folder, arg)))
            sources[name] = files
            links.setdefault(name, [])
    return sources, links


def visible(target, links):
    """The targets whose headers `target` may include."""
    seen, todo = {target}, [dep for dep, _ in links.get(target, [])]
    while todo:
        dep = todo.pop()
        if dep in seen:
            continue
        seen.add(dep)
        todo += [d for d, scope in links.get(dep, []) if scope in ("PUBLIC", "INTERFACE")]
    return seen


def main():
    sources, links = read_targets()
    owner = {}  # header path -> owning target
    folder_targets = {}  # folder -> targets with a source there
    for target, files in sources.items():
        for path in files:
            base, ext = os.path.splitext(path)
            if ext == ".cpp":
                owner[base + ".h"] = target
            folder_targets.setdefault(os.path.dirname(path), set()).add(target)

    def header_path(include):
        for root in INCLUDE_ROOTS:
            path = os.path.join(ROOT, root, include)
            if os.path.isfile(path):
                return path
        return None

    def owners(path):
        if path in owner:
            return {owner[path]}
        return folder_targets.get(os.path.dirname(path), set())

    files_to_check = {}
    for target, files in sources.items():
        for path in files:
            files_to_check.setdefault(path, set()).add(target)
    for path, target in owner.items():
        files_to_check.setdefault(path, set()).add(target)
    for folder, targets in folder_targets.items():
        if os.path.relpath(folder, ROOT).split(os.sep)[0] in INCLUDE_ROOTS:
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if name.endswith(".h") and path not in owner:
                    files_to_check.setdefault(path, set()).update(targets)

    faults = []
    for path, targets in sorted(files_to_check.items()):
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                match = re.match(r'\s*#\s*include\s+"([^"]+/[^"]+)"', line)
                if not match:
                    continue
                header = header_path(match.group(1))
                if header is None or os.path.dirname(header) == os.path.dirname(path):
                    continue
                wanted = owners(header)
                # A header shared by several targets must be reachable from each of them.
                for target in sorted(targets):
                    if not wanted & visible(target, links):
                        faults.append(
                            f"{os.path.relpath(path, ROOT)}:{number}: includes \"{match.group(1)}\" but "
                            f"{target} does not link {' or '.join(sorted(wanted))}")
    for tree in SYSTEM_TREES:
        for folder, _, names in os.walk(os.path.join(ROOT, tree)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, ROOT)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        for pattern, home in SYSTEM_HOMES:
                            if pattern.match(line) and not relative.startswith(home + os.sep):
                                faults.append(f"{relative}:{number}: includes {line.strip()[9:].strip()} "
                                              f"outside {home}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"check-layers: {len(files_to_check)} files, every include reaches a linked library")
    return 0


if __name__ == "__main__":
    sys.exit(main())
