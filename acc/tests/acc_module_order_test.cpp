// The library's module order: the trace-module records that the modules build at load come
// in the library's module order (acc/CMakeLists.txt keeps the link order).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core_trace.h"
#include "tq_test.h"

namespace {

// Every module of the library in its order; modules not built yet are skipped.
const char* const kModuleOrder[] = {
    "acc_accelerator_abstract", "acc_accelerator_job", "acc_accelerator_program", "acc_accelerator_task",
    "acc_accelerator_task_factory", "acc_circular_shift", "acc_coord_conv", "acc_coord_conv_ref",
    "acc_corelink_hwnotify",
    "acc_image2d", "acc_image2d_creator", "acc_image2d_handler", "acc_image2d_handler_map",
    "acc_image2d_handler_mem", "acc_service_image2d_loader", "acc_image2d_merger", "acc_image2d_model",
    "acc_image2d_reader", "acc_image2d_saver", "acc_image2d_scaling_fast", "acc_image2d_scaling_gamma2_other",
    "acc_image2d_scaling_gamma2_rgba", "acc_image2d_scaling_linear", "acc_image2d_tiler", "acc_image2d_utility",
    "acc_image2d_writer", "acc_image2d_operation_manager", "acc_image2d_operation_selector",
    "acc_image2d_operation_trigger", "acc_image2d_analyzer", "acc_image2d_analyzer_builder",
    "acc_image2d_async_result", "acc_image2d_raster", "acc_image2d_indexer", "acc_image2d_histogram",
    "acc_image3d", "acc_image3d_reader", "acc_image3d_writer", "acc_image3d_saver",
    "acc_inference_engine", "acc_inference_engine_ref",
    "acc_hd_inspector", "acc_hd_inspector_ref", "acc_hd_writer", "acc_hd_writer_ref", "acc_hd_node_converter",
    "acc_hd_node_converter_ref", "acc_hd_loader", "acc_hd_loader_datasets", "acc_hd_loader_ref", "acc_hd_merger", "acc_hd_scriptable_writer",
    "acc_hd_scriptable_writer_nodes", "acc_hd_scriptable_writer_datasets",
    "acc_hd_scriptable_writer_items", "acc_hd_scriptable_writer_clone",
    "acc_pixel_types", "acc_pixel_query", "acc_pixel_query_ex", "acc_pixel2float32", "acc_pixel2uint16",
    "acc_pixel2uint8", "acc_pixelPow", "acc_pixelPow64", "acc_pixel_diff", "acc_pixelLogToPow", "acc_pixel_sum",
    "acc_pixel_mul", "acc_pixel_mul_complex", "acc_pixel_div", "acc_shape", "acc_layer_model",
    "acc_service_engine_loader", "acc_service_hd_registry_node_converter_factory",
    "acc_service_hd_registry_inspector_factory", "acc_service_hd_registry_writer_factory",
    "acc_service_image2d_analyzer_registry", "acc_service_image2d_cache", "acc_service_algorithm_controller",
    "acc_service_coord_conv_registry", "acc_service_coord_conv_factory_registry", "acc_service_accelerator_opencl",
    "acc_service_accelerator_opengl", "acc_service_inference_manager", "acc_service_registry_buffer",
    "acc_service_registry_hd_loader", "acc_service_registry_image2d", "acc_service_registry_image2d_handler",
    "acc_service_registry_image3d", "acc_service_registry_properties", "acc_service_registry_fastlet",
    "acc_service_scripting_engine", "acc_fastlet_abstract", "acc_scripting_engine_hd", "acc_scripting_engine_image2d",
    "acc_scripting_engine_analyzers", "acc_scripting_engine_buffers", "acc_scripting_engine_properties",
    "acc_scripting_engine_fastlets", "acc_scripting_engine_help", "acc_statement_arguments_builder",
    "acc_statement_ab_image2d", "acc_statement_ab_buffer", "acc_statement_ab_properties",
    "acc_statement_ab_hd_loader", "acc_type_system", "acc_interpolation_strategy",
    "acc_nd_spatial_index", "acc_active_properties", "acc_task_pool",
    "acc_image2d_creator_ppm", "acc_image2d_creator_tga", "acc_image2d_creator_tgx", "acc_image2d_handler_ppm",
    "acc_image2d_handler_tga", "acc_image2d_handler_tgx",
};

// Members of the object-registry template build their record on first use, not at load.
const std::set<std::string> kBuiltOnFirstUse = {
    "acc_service_coord_conv_registry", "acc_service_registry_buffer", "acc_service_registry_hd_loader",
    "acc_service_registry_image2d",
    "acc_service_registry_image2d_handler", "acc_service_registry_image3d", "acc_service_registry_properties",
};

TEST(AccModuleOrder, LoadTimeRecordsFollowTheModuleOrder) {
  std::vector<tqcore::CCoreTraceModule*> modules;
  tqcore::ModuleList(modules);
  std::map<std::string, uint32_t> ordinals;
  for (tqcore::CCoreTraceModule* m : modules) ordinals.emplace(m->modName(), m->ordinal());

  std::string previous;
  uint32_t previousOrdinal = 0;
  int found = 0;
  for (const char* name : kModuleOrder) {
    auto it = ordinals.find(name);
    if (it == ordinals.end() || kBuiltOnFirstUse.count(name) != 0) continue;
    ++found;
    if (!previous.empty()) {
      EXPECT_LT(previousOrdinal, it->second) << previous << " comes before " << name;
    }
    previous = name;
    previousOrdinal = it->second;
  }
  // The modules of this library that exist so far, at the least.
  EXPECT_GE(found, 45);
  for (const char* name : {"acc_corelink_hwnotify", "acc_inference_engine", "acc_inference_engine_ref",
                           "acc_service_inference_manager", "acc_nd_spatial_index", "acc_active_properties"})
    EXPECT_EQ(1u, ordinals.count(name)) << name;
}

}  // namespace
