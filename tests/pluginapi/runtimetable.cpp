// A runtime's table built from the entry-point list, only compiled: as it is it must compile, and
// with MISTYPED_ENTRY, where one function has a parameter of the wrong width, it must not.
#include "entrypoints.h"

namespace declared {
#define DECLARE_ENTRY_POINT(Id, name, Result, Parameters) Result Id Parameters;
PLUGIN_ENTRY_POINTS(DECLARE_ENTRY_POINT)
#undef DECLARE_ENTRY_POINT
}  // namespace declared

namespace mistyped {
RuntimeObject NewMemoryBlock(int64_t size);
}  // namespace mistyped

namespace runtime {
using namespace declared;
#ifdef MISTYPED_ENTRY
using mistyped::NewMemoryBlock;
#endif

const pluginapi::Offer table[] = PLUGINAPI_RUNTIME_TABLE;
}  // namespace runtime
