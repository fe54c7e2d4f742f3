#pragma once
// The kit's trace modules, one per source module, all built in qui_modules.cpp when the
// library loads, in this order, and destroyed in the reverse order when it unloads.
#include "core_trace.h"

// The first block is built before the main window's language tables, the second after them.
#define TQQUI_KIT_MODULES_BEFORE_TABLES(X)                                   \
  X(BasicTreeItem, "qui_basic_tree_item")                                    \
  X(BasicTreeItemNotifier, "qui_basic_tree_item_notifier")                   \
  X(ModelBasicTree, "qui_model_basic_tree")                                  \
  X(ModelI2D, "qui_model_i2d")                                               \
  X(ModelSessionItem, "qui_model_session_item")                              \
  X(ModelBtiReg, "qui_model_bti_reg")                                        \
  X(ModelSsiReg, "qui_model_ssi_reg")                                        \
  X(SessionItem, "qui_session_item")                                         \
  X(SessionItemRef, "qui_session_item_ref")                                  \
  X(SessionItemCrde, "qui_session_item_crde")                                \
  X(SessionItemFeatureProvider, "qui_session_item_feature_provider")         \
  X(SessionItemAttributes, "qui_session_item_attributes")                    \
  X(SessionItemRawDataReader, "qui_session_item_raw_data_reader")            \
  X(SessionItemFeatures, "qui_session_item_features")                        \
  X(SiNil, "qui_si_nil")                                                     \
  X(SifActivator, "qui_sif_activator")                                       \
  X(SifRawDataGetter, "qui_sif_raw_data_getter")                             \
  X(SifTensorSplitter, "qui_sif_tensor_splitter")                            \
  X(Workspace, "qui_workspace")                                              \
  X(Session, "qui_session")                                                  \
  X(SessionAutomaton, "qui_session_automaton")                               \
  X(ServiceSessionItemFactoryManager, "qui_service_session_item_factory_manager") \
  X(ServiceSifRegistry, "qui_service_sif_registry")                          \
  X(ServiceSessionItemRegistry, "qui_service_session_item_registry")         \
  X(ServiceBasicTreeItemRegistry, "qui_service_basic_tree_item_registry")    \
  X(ServiceSifpRegistry, "qui_service_sifp_registry")                        \
  X(ServiceWidgetFactoryRegistry, "qui_service_widget_factory_registry")     \
  X(ServicePluginLoader, "qui_service_plugin_loader")                        \
  X(WdgCentral, "qui_wdgcentral")                                            \
  X(WdgMain, "qui_wdgmain")

#define TQQUI_KIT_MODULES_AFTER_TABLES(X)        \
  X(WdgRSContainer, "qui_wdgrscontainer")        \
  X(ModelPublisher, "qui_model_publisher")       \
  X(BridgeWin32, "qui_bridge_win32")

namespace tqqui::detail {
#define TQQUI_DECLARE_KIT_MODULE(id, name) extern ::tqcore::CCoreTraceModule gKitModule##id;
TQQUI_KIT_MODULES_BEFORE_TABLES(TQQUI_DECLARE_KIT_MODULE)
TQQUI_KIT_MODULES_AFTER_TABLES(TQQUI_DECLARE_KIT_MODULE)
#undef TQQUI_DECLARE_KIT_MODULE
}  // namespace tqqui::detail

// The source module's trace module, under the name TQ_TRACE_SCOPE expects (a reference bound
// at compile time: the module object itself is built in qui_modules.cpp).
#define TQQUI_TRACE_MODULE(id) static ::tqcore::CCoreTraceModule& ___cm = ::tqqui::detail::gKitModule##id
