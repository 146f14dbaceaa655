// The modules take these functions from the executable (the names in
// window_module_exports.list). A function the executable itself never calls
// would be left out of it by the linker and the module would not load, so
// each is referenced here, where the executable keeps it.
#include "desktop/channel/dispatcher.h"
#include "desktop/channel/embedded_assets.h"
#include "desktop/faces/call_arguments.h"
#include "desktop/faces/headless.h"
#include "desktop/runtime/logging.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

extern const void* const kFunctionsForModules[];
__attribute__((used)) const void* const kFunctionsForModules[] = {
    // the window module
    reinterpret_cast<const void*>(&ipc_error_from_text),
    // the document readers module
    reinterpret_cast<const void*>(&is_utf8),
    reinterpret_cast<const void*>(&os_error_text),
    reinterpret_cast<const void*>(&trim_unicode),
    reinterpret_cast<const void*>(&utf8_lossy),
    // the serve module
    reinterpret_cast<const void*>(&asset_content_type),
    reinterpret_cast<const void*>(&call_and_wait),
    reinterpret_cast<const void*>(&find_embedded_asset),
    reinterpret_cast<const void*>(&parse_call_arguments),
    reinterpret_cast<const void*>(&target_logger),
    reinterpret_cast<const void*>(&to_json_text),
    reinterpret_cast<const void*>(&wait_for_stop),
    reinterpret_cast<const void*>(&wake_stop_waiter),
};

}  // namespace wiki
