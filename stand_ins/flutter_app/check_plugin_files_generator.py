#!/usr/bin/env python3
"""Checks generate_plugin_files.py on its own, without a build: our three
plug-in pubspecs give headers that exist in the plug-ins' include/ folders,
and each pubspec it cannot use stops it with a message that names the fault,
writing nothing.

    check_plugin_files_generator.py ROOT
"""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
GENERATOR = os.path.join(ROOT, "stand_ins", "flutter_app", "generate_plugin_files.py")

GOOD_PACKAGE = """\
name: mvutils
description: "A plug-in: with a colon" # and a comment
version: 1.0.0
homepage:

environment:
  sdk: '>=3.0.0 <4.0.0'

dependencies:
  flutter:
    sdk: flutter

flutter:
  plugin:
    platforms:
      windows:
        pluginClass: MvUtilsPluginCApi
"""

GOOD_APP = """\
name: app
dependencies:
  flutter:
    sdk: flutter
  mvutils:
    path: packages/mvutils
"""

# Each case: name, the package's pubspec, the app's pubspec, whether the
# package has windows/CMakeLists.txt, and the text the failure must carry
# (None: the generation succeeds and registers MvUtilsPluginCApi).
CASES = [
    ("quoted class, sequences and block text are read",
     GOOD_PACKAGE.replace("pluginClass: MvUtilsPluginCApi", 'pluginClass: "MvUtilsPluginCApi"  # C')
     + "  assets:\n    - images/\n  fonts:\n    - family: A\n      fonts:\n        - asset: a.ttf\n"
     + "long: >\n  folded: text\n   more\n",
     GOOD_APP + "dev_dependencies:\n  flutter_test:\n    sdk: flutter\n", True, None),
    ("no flutter section", GOOD_PACKAGE.split("flutter:\n  plugin:")[0], GOOD_APP, True,
     "declares no Windows pluginClass (flutter: plugin: platforms: windows: pluginClass; "
     "missing from flutter)"),
    ("no windows platform",
     GOOD_PACKAGE.replace("      windows:\n        pluginClass: MvUtilsPluginCApi\n",
                          "      linux:\n        pluginClass: MvUtilsPlugin\n"),
     GOOD_APP, True, "missing from flutter: plugin: platforms: windows)"),
    ("windows with a Dart class only",
     GOOD_PACKAGE.replace("pluginClass: MvUtilsPluginCApi", "dartPluginClass: MvUtils"),
     GOOD_APP, True, "missing from flutter: plugin: platforms: windows: pluginClass)"),
    ("an empty pluginClass",
     GOOD_PACKAGE.replace("pluginClass: MvUtilsPluginCApi", "pluginClass:"),
     GOOD_APP, True, "missing from flutter: plugin: platforms: windows: pluginClass)"),
    ("the old plugin format without platforms",
     GOOD_PACKAGE.split("  plugin:")[0] + "  plugin:\n    pluginClass: MvUtilsPluginCApi\n",
     GOOD_APP, True, "missing from flutter: plugin: platforms)"),
    ("a class that is no identifier",
     GOOD_PACKAGE.replace("MvUtilsPluginCApi", "MvUtils-PluginCApi"),
     GOOD_APP, True, "pluginClass must be a C++ identifier, found 'MvUtils-PluginCApi'"),
    ("a package named otherwise than the dependency",
     GOOD_PACKAGE.replace("name: mvutils", "name: mvutil"),
     GOOD_APP, True, "the package is named 'mvutil', but the app depends on it as 'mvutils'"),
    ("a package name that is no package name",
     GOOD_PACKAGE.replace("name: mvutils", "name: MvUtils"),
     GOOD_APP.replace("  mvutils:", "  MvUtils:"), True, "'name' must be a package name"),
    ("a hosted dependency", GOOD_PACKAGE, GOOD_APP + "  cupertino_icons: ^1.0.2\n", True,
     "dependency 'cupertino_icons' is not a path dependency"),
    ("a path with no package", GOOD_PACKAGE,
     GOOD_APP.replace("packages/mvutils", "packages/absent"), True, "cannot be read"),
    ("a package without windows/CMakeLists.txt", GOOD_PACKAGE, GOOD_APP, False,
     "package 'mvutils' has no windows/CMakeLists.txt"),
    ("a tab in the indentation",
     GOOD_PACKAGE.replace("        pluginClass", "\t\tpluginClass"), GOOD_APP, True,
     "pubspec.yaml:17: a tab in the indentation"),
    ("a key twice", GOOD_PACKAGE + "name: other\n", GOOD_APP, True,
     "pubspec.yaml:18: the key 'name' appears twice"),
    ("an indentation that matches no key",
     GOOD_PACKAGE + "     stray: text\n", GOOD_APP, True,
     "pubspec.yaml:18: indentation matches no enclosing key"),
    ("an unterminated quote",
     GOOD_PACKAGE.replace("pluginClass: MvUtilsPluginCApi", "pluginClass: 'MvUtilsPluginCApi"),
     GOOD_APP, True, "unterminated single-quoted text"),
    ("an alias", GOOD_PACKAGE.replace("pluginClass: MvUtilsPluginCApi", "pluginClass: *klass"),
     GOOD_APP, True, "anchors, aliases and tags are not read here"),
    ("an app without dependencies", GOOD_PACKAGE, "name: app\n", True,
     "no 'dependencies' mapping"),
]


def run_case(work, package, app, has_windows):
    package_dir = os.path.join(work, "packages", "mvutils")
    os.makedirs(os.path.join(package_dir, "windows"))
    with open(os.path.join(package_dir, "pubspec.yaml"), "w", encoding="utf-8") as file:
        file.write(package)
    if has_windows:
        open(os.path.join(package_dir, "windows", "CMakeLists.txt"), "w").close()
    with open(os.path.join(work, "pubspec.yaml"), "w", encoding="utf-8") as file:
        file.write(app)
    out = os.path.join(work, "windows")
    os.makedirs(out)
    done = subprocess.run([sys.executable, GENERATOR, os.path.join(work, "pubspec.yaml"), out],
                          capture_output=True, text=True, timeout=60)
    return done, out


def main():
    failures = 0
    for name, package, app, has_windows, expected in CASES:
        with tempfile.TemporaryDirectory() as work:
            done, out = run_case(work, package, app, has_windows)
            written = [os.path.join(folder, entry) for folder, dirs, files in os.walk(out)
                       for entry in dirs + files]
            if expected is None:
                registrant = os.path.join(out, "flutter", "generated_plugin_registrant.cc")
                ok = (done.returncode == 0 and os.path.isfile(registrant) and
                      "MvUtilsPluginCApiRegisterWithRegistrar(" in open(registrant).read())
            else:
                ok = done.returncode == 1 and expected in done.stderr and not written
        print(f"{'ok' if ok else 'FAILED'}: {name}")
        if not ok:
            print(f"  exit {done.returncode}, wrote {written}, said: {done.stderr.strip()}")
            failures += 1

    # The headers our own pubspecs give are the ones the plug-ins' include/
    # folders hold.
    sys.path.insert(0, os.path.dirname(GENERATOR))
    import generate_plugin_files as generator

    app = os.path.join(ROOT, "stand_ins", "flutter_app", "pubspec.yaml")
    try:
        plugins = generator.read_app_plugins(app)
    except generator.PubspecError as error:
        print(f"FAILED: our app's pubspec: {error}")
        return 1
    classes = {plugin.name: plugin.plugin_class for plugin in plugins}
    expected_classes = {"edgedock": "EdgedockPluginCApi", "mvutils": "MvUtilsPluginCApi",
                        "taskdeck": "TaskdeckPluginCApi"}
    if classes != expected_classes:
        print(f"FAILED: our pubspecs declare {classes}, not {expected_classes}")
        failures += 1
    for plugin in plugins:
        header = os.path.join(ROOT, f"{plugin.name}_plugin", "include", plugin.header)
        present = os.path.isfile(header)
        print(f"{'ok' if present else 'FAILED'}: {plugin.name} gives <{plugin.header}>")
        failures += 0 if present else 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
