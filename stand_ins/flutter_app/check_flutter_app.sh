#!/usr/bin/env bash
# Builds windows/ (a Flutter app in miniature) with our plug-in folders, its
# plug-in files generated from pubspec.yaml as the Flutter tool generates
# them, and runs its runner under Wine. Then shows that a misspelt pluginClass
# in a plug-in's pubspec fails the app's build, and builds edgedock_plugin of
# our own tree with FLUTTER_EPHEMERAL_DIR pointing at the same ephemeral
# folder.
#
#   check_flutter_app.sh ROOT WORK TOOLCHAIN STAND_IN_IMPORT_LIB STAND_IN_DLL FWPUCLNT_DLL [NINJA]
set -euo pipefail
root="$1" work="$2" toolchain="$3" import_lib="$4" stand_in_dll="$5" fwpuclnt_dll="$6"
ninja="${7:-}"
generator=()
[ -n "$ninja" ] && generator=(-G Ninja -DCMAKE_MAKE_PROGRAM="$ninja")
jobs="$(nproc)"
here="$root/stand_ins/flutter_app"
app="$here/windows"

rm -rf "$work"
mkdir -p "$work"
ephemeral="$work/app/windows/flutter/ephemeral"
wrapper="$ephemeral/cpp_client_wrapper"
mkdir -p "$wrapper/include/flutter" "$wrapper/mirovel"

# The ephemeral folder as the Flutter tool fills it: the embedding's C
# headers and import library, and the wrapper's headers and three sources.
cp "$root"/host_bridge/include/flutter_*.h "$ephemeral/"
cp "$import_lib" "$ephemeral/flutter_windows.dll.lib"
cp "$stand_in_dll" "$ephemeral/flutter_windows.dll"
cp "$root"/host_bridge/include/flutter/*.h "$wrapper/include/flutter/"
cp "$root"/host_bridge/src/* "$wrapper/mirovel/"
printf '#include "mirovel/standard_codec_serializer.cc"\n' > "$wrapper/core_implementations.cc"
printf '#include "mirovel/standard_codec.cc"\n' > "$wrapper/standard_codec.cc"
printf '#include "mirovel/%s"\n' plugin_registrar.cc plugin_registrar_windows.cc \
  texture_registrar_impl.cc > "$wrapper/plugin_registrar.cc"

# The registrant, the plug-in list and the links to the packages, from the
# app's pubspec and the pubspecs of the plug-in folders it depends on.
cp -r "$app"/. "$work/app/windows/"
python3 "$here/generate_plugin_files.py" "$here/pubspec.yaml" "$work/app/windows" ||
  { echo "FAILED: the plug-in files could not be generated" >&2; exit 1; }

echo "== the app" >&2
cmake -S "$work/app/windows" -B "$work/app-build" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DMIROVEL_STAND_IN_INCLUDE="$root/stand_ins/flutter_windows/include" >&2
cmake --build "$work/app-build" --parallel "$jobs" >&2
cmake --install "$work/app-build" --prefix "$work/bundle" >&2
for dll in mvutils_plugin.dll taskdeck_plugin.dll edgedock_plugin.dll flutter_windows.dll; do
  [ -f "$work/bundle/$dll" ] || { echo "FAILED: the bundle lacks $dll" >&2; exit 1; }
done
cp "$fwpuclnt_dll" "$work/bundle/"
WINEDEBUG=-all wine "$work/bundle/mirovel_app.exe" </dev/null >&2 ||
  { echo "FAILED: the runner reported a failure" >&2; exit 1; }

echo "== a misspelt pluginClass fails the app's build" >&2
# A copy of mvutils whose pubspec names MvUtilPluginCApi: the registrant
# generated from it must not build, for want of the header that class gives.
misspelt="$work/misspelt"
mkdir -p "$misspelt/mvutils"
sed 's/^\( *pluginClass:\) MvUtilsPluginCApi$/\1 MvUtilPluginCApi/' \
  "$root/mvutils_plugin/pubspec.yaml" > "$misspelt/mvutils/pubspec.yaml"
grep -q 'pluginClass: MvUtilPluginCApi$' "$misspelt/mvutils/pubspec.yaml" ||
  { echo "FAILED: mvutils_plugin/pubspec.yaml names no MvUtilsPluginCApi to misspell" >&2; exit 1; }
ln -s "$root/mvutils_plugin/windows" "$misspelt/mvutils/windows"
sed -e "s|path: ../../mvutils_plugin\$|path: $misspelt/mvutils|" -e "s|path: ../../|path: $root/|" \
  "$here/pubspec.yaml" > "$misspelt/pubspec.yaml"
python3 "$here/generate_plugin_files.py" "$misspelt/pubspec.yaml" "$work/app/windows" ||
  { echo "FAILED: the misspelt copy could not be generated" >&2; exit 1; }
if cmake --build "$work/app-build" --target mirovel_app >"$misspelt/build.log" 2>&1; then
  echo "FAILED: the app built with pluginClass MvUtilPluginCApi" >&2
  exit 1
fi
grep -q 'mvutils/mv_util_plugin_c_api\.h' "$misspelt/build.log" || {
  cat "$misspelt/build.log" >&2
  echo "FAILED: the misspelt app's build failed, but not on <mvutils/mv_util_plugin_c_api.h>" >&2
  exit 1
}
echo "the build fails on <mvutils/mv_util_plugin_c_api.h>, as it should" >&2

echo "== our tree with FLUTTER_EPHEMERAL_DIR" >&2
cmake -S "$root" -B "$work/tree-build" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DFLUTTER_EPHEMERAL_DIR="$ephemeral" >&2
cmake --build "$work/tree-build" --parallel "$jobs" --target edgedock_plugin >&2
[ -f "$work/tree-build/bin/edgedock_plugin.dll" ] ||
  { echo "FAILED: no edgedock_plugin.dll" >&2; exit 1; }

rm -rf "$work"
echo "the plug-in folders build and register in a Flutter app's shape"
