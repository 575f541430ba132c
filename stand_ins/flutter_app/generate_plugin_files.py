#!/usr/bin/env python3
"""Writes a Flutter app's Windows plug-in files from pubspecs, as the Flutter
tool does after `flutter pub get`.

    generate_plugin_files.py APP_PUBSPEC APP_WINDOWS_DIR

Reads the app's pubspec.yaml, follows each path dependency to its package's
pubspec.yaml and takes the package's name and its Windows pluginClass. Then
writes, below APP_WINDOWS_DIR:
  flutter/generated_plugin_registrant.h and .cc  (includes
      <name>/<pluginClass in snake case>.h and calls
      <pluginClass>RegisterWithRegistrar with the registrar named pluginClass)
  flutter/generated_plugins.cmake                (adds each package's windows/
      folder and links <name>_plugin)
  flutter/ephemeral/.plugin_symlinks/<name>      (a link to the package)

Every path dependency must be a Windows plug-in: a package without a
flutter: plugin: platforms: windows: pluginClass stops the generation with a
message naming its pubspec. Only path dependencies (and `sdk: flutter`) are
accepted, since nothing here resolves a package from a registry.

The pubspecs are read with a small reader of the YAML they use: block
mappings, block sequences, plain and quoted scalars, comments. What it does
not read it refuses with the file and line, rather than guess.
"""

import os
import re
import sys


class PubspecError(Exception):
    """A pubspec that cannot give what the generation needs."""


# ---------------------------------------------------------------- YAML subset


class Opaque:
    """Stands for a value the generation never reads (a sequence, a block
    text, a flow collection), kept only so that its key is known."""

    def __init__(self, kind):
        self.kind = kind


def _strip_comment(text):
    """Returns text without a trailing comment; '#' starts one at the line's
    start or after a blank, outside quotes."""
    quote = None
    for index, char in enumerate(text):
        if quote:
            if char == quote:
                quote = None
        elif char in "'\"" and (index == 0 or text[index - 1] in " :[{,"):
            quote = char
        elif char == "#" and (index == 0 or text[index - 1] in " \t"):
            return text[:index].rstrip()
    return text.rstrip()


def _scalar(text, where):
    """Returns the string a scalar's text stands for."""
    if text.startswith("'"):
        if len(text) < 2 or not text.endswith("'"):
            raise PubspecError(f"{where}: unterminated single-quoted text")
        body = text[1:-1]
        if re.search(r"(?<!')'(?!')", body.replace("''", "")):
            raise PubspecError(f"{where}: stray quote in single-quoted text")
        return body.replace("''", "'")
    if text.startswith('"'):
        if len(text) < 2 or not text.endswith('"'):
            raise PubspecError(f"{where}: unterminated double-quoted text")
        body = text[1:-1]
        result = []
        index = 0
        while index < len(body):
            char = body[index]
            if char == "\\":
                escaped = body[index + 1 : index + 2]
                if escaped not in ('"', "\\", "/"):
                    raise PubspecError(f"{where}: escape \\{escaped} is not read here")
                result.append(escaped)
                index += 2
            elif char == '"':
                raise PubspecError(f"{where}: stray quote in double-quoted text")
            else:
                result.append(char)
                index += 1
        return "".join(result)
    if text[:1] in ("&", "*", "!", "%", "@", "`"):
        raise PubspecError(f"{where}: anchors, aliases and tags are not read here")
    return text


def _split_key(content, where):
    """Splits 'key: value' into key and value text; None when content is no
    mapping entry."""
    match = re.match(r"""^("(?:[^"\\]|\\.)*"|'(?:[^']|'')*'|[^'"#:][^:]*?)\s*:(?:\s+(.*))?$""",
                     content)
    if not match:
        return None
    return _scalar(match.group(1), where), (match.group(2) or "")


def parse_yaml_subset(text, source):
    """Returns the document as nested dicts of strings, with Opaque for what
    the generation never reads. Raises PubspecError on anything else."""
    lines = text.splitlines()
    root = {}
    # Open mappings, innermost last: (indent of their keys, dict).
    stack = [(0, root)]
    pending = None  # (indent, dict, key) of a key whose value is a nested block
    number = 0
    while number < len(lines):
        raw = lines[number]
        where = f"{source}:{number + 1}"
        number += 1
        content = _strip_comment(raw.strip())
        if not content:
            continue
        if re.match(r"^ *\t", raw):
            raise PubspecError(f"{where}: a tab in the indentation")
        indent = len(raw) - len(raw.lstrip(" "))
        if content in ("---", "..."):
            if root or pending is not None or content == "...":
                raise PubspecError(f"{where}: only one YAML document is read here")
            continue

        if content.startswith("- ") or content == "-":
            # A block sequence: the value of the pending key, read no further.
            if pending is None or indent < pending[0]:
                raise PubspecError(f"{where}: a sequence item outside a key's value")
            _, owner, key = pending
            owner[key] = Opaque("sequence")
            pending = None
            while number < len(lines):
                following = lines[number]
                body = _strip_comment(following.strip())
                following_indent = len(following) - len(following.lstrip(" "))
                if body and following_indent < indent:
                    break
                if body and following_indent == indent and not body.startswith("-"):
                    break
                number += 1
            continue

        if pending is not None:
            pending_indent, owner, key = pending
            if indent > pending_indent:
                owner[key] = {}
                stack.append((indent, owner[key]))
            pending = None
        while stack and indent < stack[-1][0]:
            stack.pop()
        if not stack or indent != stack[-1][0]:
            raise PubspecError(f"{where}: indentation matches no enclosing key")
        mapping = stack[-1][1]

        entry = _split_key(content, where)
        if entry is None:
            raise PubspecError(f"{where}: expected 'key: value', found {content!r}")
        key, value = entry
        if key in mapping:
            raise PubspecError(f"{where}: the key {key!r} appears twice")
        if value == "":
            mapping[key] = None  # null unless a nested block follows
            pending = (indent, mapping, key)
        elif value[0] in "|>":
            mapping[key] = Opaque("block text")
            while number < len(lines):
                following = lines[number]
                following_indent = len(following) - len(following.lstrip(" "))
                if following.strip() and following_indent <= indent:
                    break
                number += 1
        elif value[0] in "[{":
            closing = "]" if value[0] == "[" else "}"
            if not value.endswith(closing):
                raise PubspecError(f"{where}: a flow collection must close on its line here")
            mapping[key] = Opaque("flow collection")
        else:
            mapping[key] = _scalar(value, where)
    return root


# ----------------------------------------------------------------- pubspecs


def _read_pubspec(path):
    try:
        with open(path, encoding="utf-8") as file:
            text = file.read()
    except OSError as error:
        raise PubspecError(f"{path}: cannot be read ({error.strerror})") from error
    except UnicodeDecodeError as error:
        raise PubspecError(f"{path}: is not UTF-8 text") from error
    return parse_yaml_subset(text, path)


def _lookup(document, keys):
    """Returns the value at keys, or None where a key along them is missing."""
    value = document
    for key in keys:
        if not isinstance(value, dict) or key not in value:
            return None
        value = value[key]
    return value


PACKAGE_NAME = re.compile(r"^[a-z][a-z0-9_]*$")
CLASS_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def snake_case(name):
    """Returns name with an underscore before each capital but the first, all
    in lower case: MvUtilsPluginCApi gives mv_utils_plugin_c_api."""
    return re.sub(r"(?<!^)([A-Z])", r"_\1", name).lower()


class WindowsPlugin:
    def __init__(self, name, plugin_class, package_dir):
        self.name = name
        self.plugin_class = plugin_class
        self.package_dir = package_dir

    @property
    def header(self):
        return f"{self.name}/{snake_case(self.plugin_class)}.h"


def read_plugin(dependency, package_dir):
    """Returns the Windows plug-in of the package in package_dir, which the
    app depends on as dependency."""
    pubspec = os.path.join(package_dir, "pubspec.yaml")
    document = _read_pubspec(pubspec)
    name = document.get("name")
    if not isinstance(name, str) or not PACKAGE_NAME.match(name):
        raise PubspecError(f"{pubspec}: 'name' must be a package name "
                           f"(lower case letters, digits, underscores), found {name!r}")
    if name != dependency:
        raise PubspecError(f"{pubspec}: the package is named {name!r}, "
                           f"but the app depends on it as {dependency!r}")
    keys = ["flutter", "plugin", "platforms", "windows", "pluginClass"]
    plugin_class = _lookup(document, keys)
    if plugin_class is None:
        missing = next(": ".join(keys[:depth + 1]) for depth in range(len(keys))
                       if _lookup(document, keys[:depth + 1]) is None)
        raise PubspecError(f"{pubspec}: package {name!r} declares no Windows pluginClass "
                           f"(flutter: plugin: platforms: windows: pluginClass; "
                           f"missing from {missing})")
    if not isinstance(plugin_class, str) or not CLASS_NAME.match(plugin_class):
        raise PubspecError(f"{pubspec}: pluginClass must be a C++ identifier, "
                           f"found {plugin_class!r}")
    if not os.path.isfile(os.path.join(package_dir, "windows", "CMakeLists.txt")):
        raise PubspecError(f"{package_dir}: package {name!r} has no windows/CMakeLists.txt")
    return WindowsPlugin(name, plugin_class, package_dir)


def read_app_plugins(app_pubspec):
    """Returns the app's Windows plug-ins, ordered by name as the tool orders
    them."""
    document = _read_pubspec(app_pubspec)
    dependencies = document.get("dependencies")
    if not isinstance(dependencies, dict):
        raise PubspecError(f"{app_pubspec}: no 'dependencies' mapping")
    app_dir = os.path.dirname(os.path.abspath(app_pubspec))
    plugins = []
    for dependency, source in dependencies.items():
        if isinstance(source, dict) and source.get("sdk") == "flutter":
            continue
        path = source.get("path") if isinstance(source, dict) else None
        if not isinstance(path, str) or not path:
            raise PubspecError(f"{app_pubspec}: dependency {dependency!r} is not a path "
                               f"dependency; only path dependencies are resolved here")
        package_dir = os.path.normpath(os.path.join(app_dir, path))
        plugins.append(read_plugin(dependency, package_dir))
    return sorted(plugins, key=lambda plugin: plugin.name)


# ------------------------------------------------------------------ outputs

REGISTRANT_HEADER = """\
// Generated from the app's pubspec.yaml and its plug-ins' pubspecs.

// clang-format off

#ifndef GENERATED_PLUGIN_REGISTRANT_
#define GENERATED_PLUGIN_REGISTRANT_

#include <flutter/plugin_registry.h>

// Registers the app's plug-ins with the registry's engine.
void RegisterPlugins(flutter::PluginRegistry* registry);

#endif  // GENERATED_PLUGIN_REGISTRANT_
"""


def registrant_source(plugins):
    lines = ["// Generated from the app's pubspec.yaml and its plug-ins' pubspecs.", "",
             "// clang-format off", "", '#include "generated_plugin_registrant.h"', ""]
    lines += [f"#include <{plugin.header}>" for plugin in plugins]
    lines += ["", "void RegisterPlugins(flutter::PluginRegistry* registry) {"]
    for plugin in plugins:
        lines.append(f"  {plugin.plugin_class}RegisterWithRegistrar(")
        lines.append(f'      registry->GetRegistrarForPlugin("{plugin.plugin_class}"));')
    lines += ["}", ""]
    return "\n".join(lines)


def plugins_cmake(plugins):
    names = "".join(f"  {plugin.name}\n" for plugin in plugins)
    return f"""\
# Generated from the app's pubspec.yaml and its plug-ins' pubspecs.

list(APPEND FLUTTER_PLUGIN_LIST
{names})

list(APPEND FLUTTER_FFI_PLUGIN_LIST
)

set(PLUGIN_BUNDLED_LIBRARIES)

foreach(plugin ${{FLUTTER_PLUGIN_LIST}})
  add_subdirectory(flutter/ephemeral/.plugin_symlinks/${{plugin}}/windows plugins/${{plugin}})
  target_link_libraries(${{BINARY_NAME}} PRIVATE ${{plugin}}_plugin)
  list(APPEND PLUGIN_BUNDLED_LIBRARIES $<TARGET_FILE:${{plugin}}_plugin>)
  list(APPEND PLUGIN_BUNDLED_LIBRARIES ${{${{plugin}}_bundled_libraries}})
endforeach(plugin)

foreach(ffi_plugin ${{FLUTTER_FFI_PLUGIN_LIST}})
  add_subdirectory(flutter/ephemeral/.plugin_symlinks/${{ffi_plugin}}/windows plugins/${{ffi_plugin}})
  list(APPEND PLUGIN_BUNDLED_LIBRARIES ${{${{ffi_plugin}}_bundled_libraries}})
endforeach(ffi_plugin)
"""


def _write_if_changed(path, text):
    """Writes text to path unless it holds it already, so that a build sees
    no change where there is none."""
    try:
        with open(path, encoding="utf-8") as file:
            if file.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def write_plugin_files(plugins, windows_dir):
    flutter_dir = os.path.join(windows_dir, "flutter")
    links_dir = os.path.join(flutter_dir, "ephemeral", ".plugin_symlinks")
    os.makedirs(links_dir, exist_ok=True)
    _write_if_changed(os.path.join(flutter_dir, "generated_plugin_registrant.h"),
                      REGISTRANT_HEADER)
    _write_if_changed(os.path.join(flutter_dir, "generated_plugin_registrant.cc"),
                      registrant_source(plugins))
    _write_if_changed(os.path.join(flutter_dir, "generated_plugins.cmake"),
                      plugins_cmake(plugins))
    # The links are made anew, as the tool does: none of a package the app
    # no longer depends on stays.
    for entry in os.listdir(links_dir):
        os.remove(os.path.join(links_dir, entry))
    for plugin in plugins:
        os.symlink(os.path.realpath(plugin.package_dir), os.path.join(links_dir, plugin.name))


def main(arguments):
    if len(arguments) != 2:
        print("usage: generate_plugin_files.py APP_PUBSPEC APP_WINDOWS_DIR", file=sys.stderr)
        return 2
    app_pubspec, windows_dir = arguments
    try:
        plugins = read_app_plugins(app_pubspec)
    except PubspecError as error:
        print(f"generate_plugin_files: {error}", file=sys.stderr)
        return 1
    write_plugin_files(plugins, windows_dir)
    for plugin in plugins:
        print(f"generate_plugin_files: {plugin.name}: {plugin.plugin_class} <{plugin.header}>",
              file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
