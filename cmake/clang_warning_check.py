#!/usr/bin/env python3
"""Compiles every product source once more with clang, for its warnings only.

A Flutter app builds our plug-ins with MSVC at /W4 /WX, so any warning there
fails the user's build. MSVC does not run here; clang, aimed at the same
mingw-w64 target with stricter warnings than the tree's own build, is the
next best guard for warnings (what Microsoft's library and SDK refuse is the
MSVC-mode check's, testing/msvc_mode/). It takes each source's include folders and defines from the
build's compile_commands.json, reads mingw-w64's libstdc++ as system headers
and keeps its own intrinsics (it cannot read GCC's). Folders outside the
checkout (Flutter's wrapper, when FLUTTER_EPHEMERAL_DIR is set) are system
folders too: their warnings are not ours to fix.

    clang_warning_check.py SOURCE_DIR BUILD_DIR

Prints each source's warnings and fails when there is one.
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

# The product: the plug-ins, the relay and what they share. Tests,
# benchmarks and tools below these folders are not shipped.
PRODUCT_FOLDERS = ("mvutils_plugin", "taskdeck_plugin", "edgedock_plugin", "task_relay",
                   "platform", "method_entries", "host_bridge/src")
NOT_PRODUCT = ("tests", "benchmarks", "tools")
CROSS_COMPILER = "x86_64-w64-mingw32-g++-posix"
WARNINGS = ["-Wall", "-Wextra", "-Wshadow-all", "-Wconversion", "-Wsign-conversion", "-Werror"]


def is_product(source_dir, path):
    relative = os.path.relpath(path, source_dir).replace(os.sep, "/")
    parts = relative.split("/")
    return (relative.endswith((".cc", ".cpp"))
            and relative.startswith(tuple(folder + "/" for folder in PRODUCT_FOLDERS))
            and not any(part in NOT_PRODUCT for part in parts[:-1]))


def libstdcxx_folders():
    """The C++ library folders the cross compiler searches, without GCC's own."""
    probe = subprocess.run([CROSS_COMPILER, "-v", "-E", "-x", "c++", os.devnull, "-o", os.devnull],
                           capture_output=True, text=True, check=True)
    listing = re.search(r"#include <\.\.\.> search starts here:\n(.*?)End of search list",
                        probe.stderr, re.S)
    folders = [os.path.normpath(line.strip()) for line in listing.group(1).splitlines()]
    # GCC's include/ (intrinsics) and include-fixed/ hold headers only GCC reads.
    return [f for f in folders if not re.search(r"/lib/gcc/[^/]+/[^/]+/include(-fixed)?$", f)]


def clang_arguments(source_dir, command):
    """The include folders, defines and language level of one compile command."""
    words = shlex.split(command)
    kept = []
    i = 1
    while i < len(words):
        word = words[i]
        if word in ("-I", "-isystem", "-D", "-U", "-include"):
            word, i = word + words[i + 1], i + 1
        if word.startswith("-I"):
            folder = os.path.normpath(word[2:])
            inside = os.path.commonpath([folder, source_dir]) == source_dir
            kept += ["-I" + folder] if inside else ["-isystem", folder]
        elif word.startswith("-isystem"):
            kept += ["-isystem", word[len("-isystem"):]]
        elif word.startswith(("-D", "-U", "-std=", "-include")):
            kept.append(word)
        i += 1
    return kept


def check(job):
    source, arguments = job
    result = subprocess.run(arguments, capture_output=True, text=True)
    return source, result.returncode, result.stdout + result.stderr


def main():
    for program in ("clang++", CROSS_COMPILER):
        if shutil.which(program) is None:
            print(f"{program} is missing (./dev setup installs it)", file=sys.stderr)
            return 1
    source_dir = os.path.realpath(sys.argv[1])
    build_dir = sys.argv[2]
    with open(os.path.join(build_dir, "compile_commands.json")) as listing:
        commands = json.load(listing)
    system_folders = [arg for folder in libstdcxx_folders() for arg in ("-isystem", folder)]
    jobs = {}
    for entry in commands:
        source = os.path.realpath(entry["file"])
        if not is_product(source_dir, source):
            continue
        arguments = (["clang++", "--target=x86_64-w64-mingw32", "-fsyntax-only", "-nostdinc++"]
                     + system_folders + clang_arguments(source_dir, entry["command"]) + WARNINGS
                     + [source])
        # A source built into two targets with the same settings is checked once.
        jobs.setdefault((source, tuple(arguments)), (source, arguments))
    if not jobs:
        print("no product source in compile_commands.json", file=sys.stderr)
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for source, status, output in pool.map(check, jobs.values()):
            if status != 0 or output:
                failed += 1
                print(f"{os.path.relpath(source, source_dir)}:\n{output}")
    sources = len({source for source, _ in jobs.values()})
    print(f"clang {' '.join(WARNINGS)}: {sources} product sources, "
          f"{failed} with warnings or errors")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
