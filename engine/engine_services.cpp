// Registration of the services that higher layers provide to the engine.
#include "engine/engine_services.h"

namespace {
IFontMeasure* g_fontMeasure = nullptr;
}  // namespace

namespace cf {

void RegisterFontMeasure(IFontMeasure* measure) { g_fontMeasure = measure; }
IFontMeasure* GetFontMeasure() { return g_fontMeasure; }

}  // namespace cf
