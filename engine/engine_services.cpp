// Registration of the services that higher layers provide to the engine.
#include "engine/engine_services.h"

#include <atomic>

namespace {
// Registered once by the layer that measures, read by every engine.
std::atomic<IFontMeasure*> g_fontMeasure{nullptr};
}  // namespace

namespace cf {

void RegisterFontMeasure(IFontMeasure* measure) { g_fontMeasure.store(measure); }
IFontMeasure* GetFontMeasure() { return g_fontMeasure.load(); }

}  // namespace cf
