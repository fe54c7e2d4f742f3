// The activator interface that browser tabs implement for the session.
#include "core_trace.h"
#include "qui_modules.h"
#include "qui_session_item_feature.h"

TQQUI_TRACE_MODULE(SifActivator);

namespace tqqui {

CSIFActivator::~CSIFActivator() { TQ_TRACE_SCOPE("tqqui::CSIFActivator::~CSIFActivator"); }

}  // namespace tqqui
