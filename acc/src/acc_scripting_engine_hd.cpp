// The "tools.hd" keywords: hierarchical-data files loaded under keys, their nodes listed and
// explained, datasets published as images or dumped as TGX files, and the scripted writer
// driven one command per statement.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_hd_scriptable_writer.h"
#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_scripting_engine_keywords.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_scripting_engine.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_format.h"
#include "core_progress_info.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_text_heap.h"
#include "core_time.h"

TQ_TRACE_MODULE("acc_scripting_engine_hd");

namespace tqacc {

namespace {

using Expected = tqcore::CExpected<bool>;

CCSHDLoaderRegistry& Loaders() { return tqcore::CCoreServiceManager::GetInstance().service<CCSHDLoaderRegistry>(); }
CCSImage2DRegistry& Images() { return tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>(); }

void Print(const char* format, auto... values) {
  auto [buffer, size] = tqcore::CConsole::GetThreadLocalBuffer();
  tqcore::CConsole::GetInstance().out(tqcore::TqF(buffer, size, format, values...));
}

// The loader of input slot 0, or the statement's error.
tqcore::CExpected<CHDLoaderRef> InputLoader(detail::Item& item, CStatementArgumentsBuilder& args,
                                            const tqcore::CCoreTrace& ___ct) {
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const CHDLoaderRef loader = args.input<CHDLoaderRef>(0, CHDLoaderRef()).first;
  if (loader.isNIL()) return TQ_ERROR("Invalid HDLoader");
  return loader;
}

// Unloads the file and drops every name still bound to its id (the loader removes only its
// path), so that no name outlives the file it stood for.
void UnloadEverywhere(CHDLoaderRef loader) {
  const uint32_t id = loader.id();
  loader.unload();
  CCSHDLoaderRegistry& registry = Loaders();
  std::vector<std::pair<std::string, uint32_t>> names;
  registry.enumerate(names);
  for (const auto& [name, bound] : names)
    if (bound == id) (void)registry.indexRemove(name).isError();
}

Expected HDLoad(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.load");
  CCSHDLoaderRegistry& registry = Loaders();
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const auto output = args.output<CHDLoaderRef>(0, CHDLoaderRef());
  if (!output.first.isNIL()) return TQ_ERROR("Loader exists");
  if (CHDLoader::kINVALID_ID != registry.index(output.second)) return TQ_ERROR("Already registered with that name");
  const std::string path = args.local<std::string>("file", "");
  tqcore::STimeValue start{};
  tqcore::TimeGetValue(&start);
  tqcore::CExpected<CHDLoaderRef> loaded =
      CHDLoaderRef::Load(path, CHDLoader::kEXPORTED, [&console](const tqcore::CProgressInfo& info) {
        Print("[%08x]: %8u\r", info.uStageID, static_cast<uint32_t>(info.uProgressCur));
        console.flushOut();
        return true;
      });
  if (loaded.isError()) return loaded.error();
  tqcore::STimeValue end{};
  tqcore::TimeGetValue(&end);
  tqcore::STimeDesc desc{};
  Print("[BENCHMARK]: HD FILE LOADED IN %u us.\n", tqcore::TimeGetElapsed(&start, &end, &desc));
  Print("%22sSUCCESS: LOADED.\n", "");
  const CHDLoaderRef loader = loaded.get();
  if (loader.isNIL()) return TQ_ERROR("Returned loader is NIL");
  Expected bound = registry.indexAdd(output.second, loader.id());
  if (bound.isError()) return bound.error();
  Print("%27sREGISTERED: %s.\n", "", output.second.c_str());
  return true;
}

Expected HDMap(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.map");
  CStatementArgumentsBuilder args;
  tqcore::CExpected<CHDLoaderRef> loader = InputLoader(item, args, ___ct);
  if (loader.isError()) return loader.error();
  const std::string file = args.local<std::string>("file", "");
  if (file.empty()) {
    loader.get().keyMapperReset();
    return true;
  }
  return loader.get().keyMapperInstall(file);
}

Expected HDDatasetAdd(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.dataset.add");
  CStatementArgumentsBuilder args;
  tqcore::CExpected<CHDLoaderRef> loader = InputLoader(item, args, ___ct);
  if (loader.isError()) return loader.error();
  const std::string dataset = args.local<std::string>("dataset", "");
  if (dataset.empty()) return TQ_ERROR("Dataset path is empty");
  const std::string name = args.local<std::string>("name", "");
  if (name.empty()) return TQ_ERROR("Index name is empty");
  tqcore::CExpected<CImage2D> image = loader.get().dataset2D(dataset, {}, CHDLoader::kAVAILABLE);
  if (image.isError()) return image.error();
  CCSImage2DRegistry& images = Images();
  if (CImage2D::kINVALID_ID != images.index(name)) return TQ_ERROR("An image with that name already here");
  CImage2D registered = image.get();
  tqcore::CExpected<uint32_t> id = images.itemAdd(registered);
  if (id.isError()) return id.error();
  Expected bound = images.indexAdd(name, id.get());
  if (bound.isError()) return bound.error();
  Print("HD-LOADER IMAGE REGISTERED\n");
  return true;
}

Expected HDDatasetRemove(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.dataset.remove");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string name = args.local<std::string>("name", "");
  if (name.empty()) return TQ_ERROR("Index name is empty");
  CCSImage2DRegistry& images = Images();
  const uint32_t id = images.index(name);
  if (CImage2D::kINVALID_ID == id) return TQ_ERROR("An image with that name not found");
  Expected removed = images.itemRemove(id);
  if (removed.isError()) return removed.error();
  removed = images.indexRemove(name);
  if (removed.isError()) return removed.error();
  Print("HD-LOADER IMAGE REMOVED\n");
  return true;
}

Expected HDUnload(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.unload");
  CStatementArgumentsBuilder args;
  tqcore::CExpected<CHDLoaderRef> loader = InputLoader(item, args, ___ct);
  if (loader.isError()) return loader.error();
  UnloadEverywhere(loader.get());
  return true;
}

Expected HDUnloadByPath(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.unloadbypath");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string file = args.local<std::string>("file", "");
  const uint32_t id = Loaders().index(file);
  if (CHDLoader::kINVALID_ID == id) return TQ_ERROR("HD Loader not registered");
  const CHDLoaderRef loader(id);
  if (loader.isNIL()) return TQ_ERROR("Invalid HDLoader");
  UnloadEverywhere(loader);
  return true;
}

Expected HDExplain(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.explain");
  CStatementArgumentsBuilder args;
  tqcore::CExpected<CHDLoaderRef> expLoader = InputLoader(item, args, ___ct);
  if (expLoader.isError()) return expLoader.error();
  CHDLoaderRef loader = expLoader.get();
  loader.enumerate([&](const CHDLoaderRef::Tuple& node) {
    const std::string& path = std::get<0>(node);
    auto exp = loader.attributeInfoAbout(path);
    if (exp.isError()) {
      TQ_BUG("exp.isError()", exp.error().messageOnly());
      return true;
    }
    Print("%80s -> %10s %16s %s\n", path.c_str(), loader.typeOf(path).c_str(),
          CHDLoaderRef::DataTypeToUserType(loader.dataTypeOf(path)).c_str(),
          CHDLoaderRef::AttributeInfoToString(exp.get()).c_str());
    return true;
  });
  return true;
}

Expected HDList(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.list");
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  std::vector<std::pair<std::string, uint32_t>> names;
  Loaders().enumerate(names);
  for (const auto& [name, id] : names) Print("%08x %s\n", id, name.c_str());
  return true;
}

Expected HDDatasets(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.datasets");
  CStatementArgumentsBuilder args;
  tqcore::CExpected<CHDLoaderRef> loader = InputLoader(item, args, ___ct);
  if (loader.isError()) return loader.error();
  std::vector<std::string> paths;
  loader.get().datasets(paths);
  for (const std::string& path : paths) Print("%40s %s\n", path.c_str(), loader.get().dataTypeOf(path).c_str());
  return true;
}

Expected HDDatasetsDump(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.datasets.dump");
  CStatementArgumentsBuilder args;
  tqcore::CExpected<CHDLoaderRef> loader = InputLoader(item, args, ___ct);
  if (loader.isError()) return loader.error();
  std::vector<std::string> paths;
  loader.get().datasets(paths);
  size_t n = 0;
  for (const std::string& path : paths) {
    tqcore::CExpected<CImage2D> image = loader.get().dataset2D(path, {}, CHDLoader::kAVAILABLE);
    if (image.isError()) return image.error();
    char name[256];
    tqcore::TqF(name, sizeof(name), "%08x-dumped-dataset-%08zu.tgx",
                static_cast<uint32_t>(tqcore::UniqueSessionID() & 0xFFFFFFFFu), n);
    Expected saved = CImage2DSaver::Save(name, image.get(), tqcore::CProperties());
    if (saved.isError()) return saved.error();
    ++n;
  }
  return true;
}

Expected HDWriter(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.hd.writer");
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  const std::string command = tqcore::join(item.vArguments, " ");
  if (command.empty()) return TQ_ERROR("Empty hd writer command");
  // One writer for the process, its file state carried from one statement to the next; it is
  // never destroyed, so that no exit-time teardown reaches services already gone.
  static CHDScriptableWriter& writer = *new CHDScriptableWriter();
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(command.size() + 1, 16, ___ct, __LINE__);
  if (buffer.isNIL()) return TQ_ERROR("Could not allocate buffer");
  tqcore::CBufferWriter bufferWriter(buffer);
  bufferWriter.zeroize();
  tqcore::CExpected<uint64_t> appended = bufferWriter.appendCString(command.c_str());
  if (appended.isError()) return appended.error();
  tqcore::CExpected<uint64_t> loaded = writer.load(buffer);
  if (loaded.isError()) {
    writer.reset();
    return loaded.error();
  }
  while (!writer.isTerminated()) {
    tqcore::CExpected<uint64_t> step = writer.executeOneStep();
    if (step.isError()) {
      writer.reset();
      return step.error();
    }
  }
  return true;
}

}  // namespace

void CCSScriptingEngine::keywordRegisterHD() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::keywordRegisterHD");
  detail::RegisterKeywords(
      *this, ___ct,
      {{"tools.hd.load", HDLoad},
       {"tools.hd.map", HDMap},
       {"tools.hd.dataset.add", HDDatasetAdd},
       {"tools.hd.dataset.remove", HDDatasetRemove},
       {"tools.hd.unload", HDUnload},
       {"tools.hd.unloadbypath", HDUnloadByPath},
       {"tools.hd.explain", HDExplain},
       {"tools.hd.list", HDList},
       {"tools.hd.datasets", HDDatasets},
       {"tools.hd.datasets.dump", HDDatasetsDump},
       {"tools.hd.writer", HDWriter}},
      {{"tools.hd.load",
        "@output#0:hdloader=<key> file:string=<value>, Load the HD file at specified path into the specified output "
        "slot"},
       {"tools.hd.datasets.dump",
        "@input#0:hdloader=<key>, Export as tgx files all datasets found in the specified HD"},
       {"tools.hd.map",
        "@input#0:hdloader=<key> file:string=<filename>, Install a mapping (empty filename resets the mapping)"},
       {"tools.hd.dataset.add",
        "@input#0:hdloader=<key> dataset:string=<HD-Path> name:string=<key>, Install a dataset into the image "
        "registry"},
       {"tools.hd.dataset.remove", "name:string=<key>, Remove a dataset from the image registry"},
       {"tools.hd.unload", "@input#0:hdloader=<key>, Unload the HD file at specified input slot"},
       {"tools.hd.unloadbypath", "file:string=<value>, Unload the HD file loaded from the specified path"},
       {"tools.hd.explain",
        "@input#0:hdloader=<key>, Show nodes and types for the HD file with specified identifier"},
       {"tools.hd.datasets", "@input#0:hdloader=<key>, Show datasets for the HD file with specified identifier"},
       {"tools.hd.list", "List all registered and loaded HD files"}});
}

}  // namespace tqacc
