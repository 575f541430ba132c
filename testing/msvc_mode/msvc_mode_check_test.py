#!/usr/bin/env python3
"""The MSVC-mode check refuses what only libstdc++ accepts, and only that.

Each fixture compiles with the tree's own compiler (GCC and libstdc++), so a
refusal is the check's doing; the control, with the headers the plug-ins
use most, must pass, or every refusal could be a broken setup.

    msvc_mode_check_test.py SOURCE_DIR
"""
import os
import subprocess
import sys

from msvc_mode_check import refuse_without_stl

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "msvc_mode_check.py")
CROSS_COMPILER = "x86_64-w64-mingw32-g++-posix"

# Fixture, whether the check compiles it, and what its output must name.
CASES = [
    ("libstdcxx_extension.cc", False, ["libstdcxx_extension.cc", "'ext/algorithm' file not found"]),
    ("string_through_iterator.cc", False,
     ["string_through_iterator.cc", "no type named 'string' in namespace 'std'"]),
    ("control.cc", True, ["0 failed"]),
]


def main():
    source_dir = os.path.realpath(sys.argv[1])
    refusal = refuse_without_stl(source_dir)
    if refusal is not None:
        return refusal
    failures = []
    for fixture, compiles, named in CASES:
        path = os.path.join(HERE, "fixtures", fixture)
        gcc = subprocess.run([CROSS_COMPILER, "-std=c++17", "-fsyntax-only", path],
                             capture_output=True, text=True)
        if gcc.returncode != 0:
            failures.append(f"{fixture}: GCC refuses it too, so it proves nothing:\n{gcc.stderr}")
            continue
        check = subprocess.run([sys.executable, CHECK, source_dir, "--sources", path],
                               capture_output=True, text=True)
        if (check.returncode == 0) != compiles:
            failures.append(f"{fixture}: expected to {'pass' if compiles else 'fail'}, "
                            f"exit status {check.returncode}:\n{check.stdout}")
        missing = [text for text in named if text not in check.stdout]
        if missing:
            failures.append(f"{fixture}: the output does not name {missing}:\n{check.stdout}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES)} fixtures, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
