#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tq_test.h"

namespace {

// Trace modules of the core's source files made at load, in start-up order.
const char* const kLoadOrder[] = {
    "core_abort", "core_allocator_stack", "core_bistream", "core_error", "core_console", "core_time",
    "core_framework", "core_buffer", "core_buffer_disk", "core_buffer_heap", "core_buffer_reader",
    "core_buffer_writer", "core_buffer_writer_unsafe", "core_byte_string", "core_memory", "core_mapped_file",
    "core_crc", "core_csv_reader", "core_app", "core_const_text", "core_text_heap", "core_unsafe_text_format",
    "core_language_executive", "core_line_reader", "core_feed_line_reader", "core_unit_test",
    "core_file_writer", "core_dynamic_library", "core_properties", "core_property", "core_property_abstract",
    "core_property_reader", "core_property_collection", "core_property_collection_maker",
    "core_property_writer", "core_property_publisher", "core_trace", "core_script_abstract",
    "core_service_manager", "core_service_logger", "core_service_globals", "core_service_notifier",
    "core_service_safe_store", "core_service_low_priority_scheduler", "core_service_language_interop",
    "core_service_main_thread_task_scheduler", "core_service_exchange_store", "core_service_generic_loader",
    "core_corelink", "core_corelink_manager", "core_service_os", "core_service_configuration",
    "core_service_terminal", "core_service_serdes_properties", "core_service_property_type_registry",
    "core_service_temporary_file_remover", "core_service_event_loop", "core_service_auth", "core_exchange_item",
    "core_parser_xml", "core_parser_json", "core_parser_yaml", "core_strings", "core_strings_from",
    "core_strings_to", "core_posix_signals", "core_posix_syslog", "core_file_temporary",
    "core_keyword_descriptor", "core_time_sample_parser_csv", "core_typed_ring_buffer_ipc",
    "core_ipc_2way_pipe", "core_dynamic_library_impl_posix", "core_mapped_file_impl_posix",
    "core_service_os_impl_posix", "core_posix_signals_impl_posix", "core_posix_syslog_impl_posix",
    "core_parser_xml_expat"};

struct SListing {
  std::map<std::string, std::vector<unsigned>> modules;  // name -> ordinals
  std::vector<std::string> frameworks;
};

SListing List() {
  auto r = tqtest::RunProcess({tqtest::BinPath("tq_core_startup_probe"), "list"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  SListing listing;
  for (const std::string& line : tqtest::RegexSplit(r.out, "\n")) {
    std::vector<std::string> g;
    if (tqtest::RegexMatch(line, "module (\\S+) ([0-9]+)", &g))
      listing.modules[g[1]].push_back(static_cast<unsigned>(std::stoul(g[2])));
    else if (tqtest::RegexMatch(line, "framework (\\S+) .*", &g))
      listing.frameworks.push_back(g[1]);
  }
  return listing;
}

TEST(CoreLibraryStartup, EveryModuleIsMadeAtLoadInStartUpOrder) {
  const SListing listing = List();
  long previous = -1;
  const char* previousName = "";
  for (const char* name : kLoadOrder) {
    auto it = listing.modules.find(name);
    ASSERT_NE(listing.modules.end(), it) << name;
    const long first = it->second.front();
    EXPECT_LT(previous, first) << name << " is made before " << previousName;
    previous = first;
    previousName = name;
  }
  EXPECT_EQ(1u, listing.modules.count("NOMOD"));
  EXPECT_EQ(1u, listing.modules.count("core_startup_probe"));
  ASSERT_FALSE(listing.frameworks.empty());
  EXPECT_EQ("CORE", listing.frameworks.front());
}

TEST(CoreLibraryStartup, SixteenThreadsPrintingAndFailingEndCleanly) {
  for (int run = 0; run < 10; ++run) {
    auto r = tqtest::RunProcess({tqtest::BinPath("tq_core_startup_probe"), "threads"});
    ASSERT_EQ(0, r.exitCode) << "run " << run << ": " << r.err;
    EXPECT_EQ(16, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;
    for (int t = 0; t < 16; ++t)
      EXPECT_NE(std::string::npos, r.out.find("thread " + std::to_string(t) + " handled 25\n")) << r.out;
  }
}

// valgrind's memcheck over start-up, use and teardown: no invalid read, write or free.
TEST(CoreLibraryStartup, TeardownUnderValgrindHasNoInvalidAccess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized program does not run under valgrind";
#else
  if (::access("/usr/bin/valgrind", X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  for (const char* mode : {"list", "threads"}) {
    auto r = tqtest::RunProcess({"/usr/bin/valgrind", "--quiet", "--error-exitcode=99", "--leak-check=no",
                                 tqtest::BinPath("tq_core_startup_probe"), mode});
    EXPECT_EQ(0, r.exitCode) << mode << ":\n" << r.err;
  }
#endif
}

}  // namespace
