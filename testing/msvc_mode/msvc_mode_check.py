#!/usr/bin/env python3
"""Compiles every product source as a Flutter app's MSVC build reads it.

A Flutter app compiles our plug-ins from source with MSVC, Microsoft's STL
and the Windows SDK. The tree's own build uses GCC and libstdc++, which
accept things Microsoft's toolchain refuses: a header that only libstdc++
has, a name that one of its headers brings along, a name the SDK declares.
No MSVC runs here; clang 19 in MSVC mode against Microsoft's own STL is the
nearest stand-in. The Windows and C runtime headers are Wine's or
mingw-w64's, the compiler-support headers of Visual C++ our own
(compiler_support/), and sdk_shapes/ gives both header sets the shape of
the real SDK where ours would hide a fault.

    msvc_mode_check.py SOURCE_DIR BUILD_DIR
    msvc_mode_check.py SOURCE_DIR --sources FILE...

The first form checks every product source of BUILD_DIR's
compile_commands.json with its include folders and defines; the second the
given files with none of their own. Prints each failing source's errors and
fails when there is one. Without Microsoft's STL (MSVC_STL_DIR, or
../shared/msvc-stl/stl/inc beside the checkout) it says so and skips, or
fails where CI is set.
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "cmake"))
# The same product sources and the same reading of their compile commands as
# the clang warning check.
from clang_warning_check import clang_arguments, is_product  # noqa: E402

CLANG = "clang++-19"
# ctest reads this status as a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77
WINE_CRT = "/usr/include/wine/wine/msvcrt"
WINE_WINDOWS = "/usr/include/wine/wine/windows"
MINGW_INCLUDE = "/usr/share/mingw-w64/include"

MSVC_MODE = ["--target=x86_64-pc-windows-msvc", "-fms-compatibility", "-fms-extensions",
             "-fms-compatibility-version=19.40", "-std=c++17", "-fsyntax-only",
             # /permissive- means two-phase lookup: template bodies are checked
             # where they are written, not only where they are used.
             "-fno-delayed-template-parsing",
             "-nostdinc", "-nostdinc++", "-fms-runtime-lib=dll",
             # -nostdinc already leaves out every C++ folder for this target,
             # and clang says so of -nostdinc++.
             "-Wno-unused-command-line-argument"]
# A Flutter app's standard settings, ours, and its release build.
DEFINES = ["UNICODE", "_UNICODE", "NOMINMAX", "_WIN32_WINNT=0x0A00", "WINVER=0x0A00",
           "_HAS_EXCEPTIONS=0", "NDEBUG"]
# GCC's setting for mingw-w64's printf; MSVC's runtime has only its own.
MINGW_ONLY_DEFINES = ("-D__USE_MINGW_ANSI_STDIO",)

# The two header sets of Windows headers. Wine's C runtime headers serve both
# (with the parts of the Universal CRT that the STL uses and Wine lacks,
# wine_crt/): mingw-w64's own put __declspec attributes after declarators
# when the compiler is not GCC, which clang in MSVC mode refuses.
WINE = {
    "name": "Wine's",
    # Without it Wine's WCHAR is char16_t and no L"" literal reaches a W function.
    "defines": ["WINE_UNICODE_NATIVE"],
    "folders": [os.path.join(HERE, "wine_crt"), os.path.join(HERE, "wine_windows"), WINE_CRT,
                WINE_WINDOWS],
    "options": [],
}
MINGW = {
    "name": "mingw-w64's",
    "defines": [],
    "folders": [os.path.join(HERE, "wine_crt"), WINE_CRT, MINGW_INCLUDE],
    # mingw-w64's _mingw.h defines __attribute__ away for a compiler that is
    # not GCC; clang's intrinsic headers, read first, are past harm.
    "options": ["-include", "intrin.h"],
}
# Headers that Wine has only in part: its gdiplus.h has the flat API and none
# of the GDI+ classes.
PARTIAL_IN_WINE = [os.path.join(WINE_WINDOWS, "gdiplus.h")]


def stl_folder(source_dir):
    return os.environ.get("MSVC_STL_DIR") or os.path.join(
        os.path.dirname(source_dir), "shared", "msvc-stl", "stl", "inc")


def refuse_without_stl(source_dir):
    """The exit status when Microsoft's STL is not there, after one line
    saying so; None when it is."""
    stl = stl_folder(source_dir)
    if os.path.isfile(os.path.join(stl, "yvals_core.h")):
        return None
    ci = bool(os.environ.get("CI"))
    print(f"Microsoft's STL is not at {stl} (set MSVC_STL_DIR): "
          + ("failing, as CI is set" if ci else "skipped"))
    return 1 if ci else SKIPPED


def arguments(header_set, system_folders, own_arguments, source):
    """One compile of a source in MSVC mode with one header set."""
    words = [CLANG] + MSVC_MODE + ["-D" + define for define in DEFINES + header_set["defines"]]
    words += [arg for folder in system_folders + header_set["folders"]
              for arg in ("-isystem", folder)]
    words += [arg for arg in own_arguments if not arg.startswith(MINGW_ONLY_DEFINES)]
    # The SDK's shapes are not system headers, so that a warning the real
    # SDK's headers would give at /W4 (a macro of ours defined again
    # differently) is reported.
    words += ["-I", os.path.join(HERE, "sdk_shapes")]
    return words + header_set["options"] + [source]


def header_set_for(system_folders, own_arguments, source):
    """The rule: Wine's headers, unless the source reads a header that Wine
    lacks and mingw-w64 has (the filtering platform's fwpmu.h and its kin)
    or that Wine has only in part (gdiplus.h); then mingw-w64's. A
    dependency scan under Wine's set finds out, listing a missing header by
    the name it was included by. Wine's set comes first because mingw-w64's
    does not always compile in MSVC mode (its shobjidl.h, for one)."""
    scan = arguments(WINE, system_folders, own_arguments, source)
    scan = [word for word in scan if word != "-fsyntax-only"] + ["-M", "-MG"]
    result = subprocess.run(scan, capture_output=True, text=True)
    if result.returncode != 0:
        # The compile under Wine's headers will show why.
        return WINE
    dependencies = result.stdout.replace("\\\n", " ").partition(":")[2].split()
    for dependency in dependencies:
        only_in_mingw = (not os.path.exists(dependency)
                         and os.path.exists(os.path.join(MINGW_INCLUDE, dependency)))
        if only_in_mingw or dependency in PARTIAL_IN_WINE:
            return MINGW
    return WINE


def check(job):
    source, system_folders, own_arguments = job
    header_set = header_set_for(system_folders, own_arguments, source)
    result = subprocess.run(arguments(header_set, system_folders, own_arguments, source),
                            capture_output=True, text=True)
    return source, header_set["name"], result.returncode, result.stdout + result.stderr


def missing_tools():
    """One line naming what is missing, or None."""
    if shutil.which(CLANG) is None:
        return f"{CLANG} is missing (./dev setup installs clang-19)"
    if not os.path.isdir(WINE_WINDOWS):
        return "Wine's headers are missing (./dev setup installs libwine-dev)"
    if not os.path.isdir(MINGW_INCLUDE):
        return "mingw-w64's headers are missing (./dev setup installs mingw-w64-x86-64-dev)"
    return None


def product_jobs(source_dir, build_dir):
    with open(os.path.join(build_dir, "compile_commands.json")) as listing:
        commands = json.load(listing)
    jobs = {}
    for entry in commands:
        source = os.path.realpath(entry["file"])
        if is_product(source_dir, source):
            own = tuple(clang_arguments(source_dir, entry["command"]))
            # A source built into two targets with the same settings is checked once.
            jobs.setdefault((source, own), (source, list(own)))
    return list(jobs.values())


def main():
    if len(sys.argv) < 3:
        print("usage: msvc_mode_check.py SOURCE_DIR BUILD_DIR | SOURCE_DIR --sources FILE...")
        return 2
    source_dir = os.path.realpath(sys.argv[1])
    refusal = refuse_without_stl(source_dir)
    if refusal is not None:
        return refusal
    problem = missing_tools()
    if problem:
        print(problem)
        return 1
    if sys.argv[2] == "--sources":
        what = "sources"
        jobs = [(os.path.realpath(path), []) for path in sys.argv[3:]]
    else:
        what = "product sources"
        if not os.path.isfile(os.path.join(sys.argv[2], "compile_commands.json")):
            print(f"no compile_commands.json in {sys.argv[2]}: configure it first")
            return 1
        jobs = product_jobs(source_dir, sys.argv[2])
    if not jobs:
        print(f"no {what} to check")
        return 1
    resource_include = os.path.join(
        subprocess.run([CLANG, "-print-resource-dir"], capture_output=True, text=True,
                       check=True).stdout.strip(), "include")
    # The order Visual C++ searches them in: the compiler's own intrinsics,
    # its support headers, the STL, then the SDK's C runtime and Windows headers.
    system_folders = [resource_include, os.path.join(HERE, "compiler_support"),
                      stl_folder(source_dir)]
    failed = set()
    per_set = {WINE["name"]: set(), MINGW["name"]: set()}
    threads = len(os.sched_getaffinity(0))
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        results = pool.map(check, [(source, system_folders, own) for source, own in jobs])
        for source, set_name, status, output in results:
            per_set[set_name].add(source)
            # A warning fails too, as it would under /WX; clang in MSVC mode gives
            # few by default.
            if status != 0 or output:
                failed.add(source)
                print(f"{os.path.relpath(source, source_dir)} ({set_name} headers):\n{output}")
    sources = {source for source, _ in jobs}
    print(f"MSVC mode ({CLANG}, Microsoft's STL): {len(sources)} {what}, "
          f"{len(per_set[WINE['name']])} with Wine's headers and {len(per_set[MINGW['name']])} "
          f"with mingw-w64's; {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
