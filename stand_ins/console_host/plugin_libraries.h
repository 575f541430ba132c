// The plug-in libraries that the console host loads when they lie beside it.
#ifndef STAND_INS_CONSOLE_HOST_PLUGIN_LIBRARIES_H_
#define STAND_INS_CONSOLE_HOST_PLUGIN_LIBRARIES_H_

#include <flutter_stand_in.h>

namespace console_host {

// Loads each known plug-in DLL found in the executable's folder and calls its
// registration export with a registrar of engine. Missing ones are skipped.
void RegisterPluginLibraries(FlutterStandInEngineRef engine);

}  // namespace console_host

#endif  // STAND_INS_CONSOLE_HOST_PLUGIN_LIBRARIES_H_
