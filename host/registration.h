// Self-registration: registry scripts run in register or unregister mode
// on the registry (platform/registry), the scripts of the component's two
// classes and of its type library, and the path of the file that holds
// the component, which the scripts name.
//
// A script is a tree of keys under a root (HKCR, HKCU, HKLM):
//
//   HKCR
//   {
//     'Name.Class.1' = s 'Name Class'        a key with its default value
//     {
//       'CLSID' = s '%CLSID%'
//     }
//     NoRemove 'CLSID'                       kept when unregistering
//     {
//       ForceRemove '%CLSID%' = s 'Name Class'   removed whole before registering
//       {
//         'InprocServer32' = s '%MODULE%'
//         {
//           val 'ThreadingModel' = s 'Both'   a named value (s text, d number)
//         }
//       }
//     }
//   }
//
// Names and texts stand between apostrophes ('' for one inside); a bare
// word is a name too. %NAME% placeholders, allowed only inside quoted
// texts, are replaced from a table before the script is read, with their
// apostrophes doubled, so that no value (a module path with an apostrophe)
// can change the script's shape.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/guid.h"
#include "platform/win/types.h"

namespace cf::host {

using ScriptValues = std::vector<std::pair<std::string, std::string>>;  // name without %, value

// Runs a script. Registering creates the keys and values (a ForceRemove key
// is deleted first); unregistering removes every key it names except the
// NoRemove ones (a key is left when it still holds subkeys of others; a key
// already gone is not a failure). ERROR_SUCCESS, or the Win32 error of the
// first failure (ERROR_INVALID_DATA for a script that cannot be read). An
// unregistration goes on after a failure and reports the first.
LONG RunRegistryScript(std::string_view script, const ScriptValues& values, bool registering);

// The absolute path of the file that holds the component (a shared
// library, or the program it is linked into).
std::string ModulePath();

// The scripts of the control and of the property page, and the
// registration of the type library and its interfaces.
extern const std::string_view kSheetcastScript;
extern const std::string_view kPropXlsxNameScript;
std::string TypeLibraryScript();

// The placeholders of the scripts: MODULE, MODULEDIR, CLSID (of `clsid`), LIBID.
ScriptValues ScriptValuesFor(const std::string& modulePath, const GUID& clsid);

}  // namespace cf::host
