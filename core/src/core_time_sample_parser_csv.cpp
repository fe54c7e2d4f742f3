#include "core_time_sample_parser_csv.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core_abort.h"
#include "core_buffer_disk.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_csv_vector.h"
#include "core_error.h"
#include "core_service.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_time_sample_parser_csv");

namespace tqcore {

namespace {

using STimeSample = CTimeSampleParserCSV::STimeSample;

class CSampleLoader : public CCSVItemVector<STimeSample> {
 public:
  CSampleLoader() {
    defineField("m_item.t", &m_item.t, 8, kUINT64);
    defineField("m_item.v", &m_item.v, 8, kREAL64);
  }
};

// Reads and sorts the samples of a file.
CExpected<std::vector<STimeSample>> ReadSamples(const CCoreTrace& ___ct, const std::string& path,
                                                const std::string& separator, uint32_t firstLine) {
  CSampleLoader loader;
  if (!loader.setPath(path)) return TQ_ERROR("Path is too long.");
  CExpected<bool> loaded = loader.loadFromFile(separator.c_str(), firstLine, 0);
  if (loaded.isError()) return loaded.error();
  if (loader.m_items.empty()) return TQ_ERROR("Empty data vector");
  std::sort(loader.m_items.begin(), loader.m_items.end(),
            [](const STimeSample& a, const STimeSample& b) { return a.t < b.t; });
  return std::move(loader.m_items);
}

// Appends the samples one record at a time at the buffer's content end; a record that
// does not fit whole is not written (no cut record is left behind).
CExpected<uint64_t> AppendSamples(const CCoreTrace& ___ct, CBuffer& target, const std::vector<STimeSample>& samples) {
  CBufferWriter writer(target);
  uint64_t appended = 0;
  for (const STimeSample& sample : samples) {
    if (writer.countInBytes() + sizeof(sample) > writer.capacityInBytes()) return TQ_ERROR("Request outside boundaries");
    CExpected<uint64_t> written =
        writer.writeBytesAt(writer.countInBytes(), reinterpret_cast<const char*>(&sample), sizeof(sample));
    if (written.isError()) return written.error();
    ++appended;
  }
  return appended;
}

}  // namespace

struct CTimeSampleParserCSV::Impl {
  CHeapBuffer samples;
};

CTimeSampleParserCSV::CTimeSampleParserCSV() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CTimeSampleParserCSV::CTimeSampleParserCSV");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CTimeSampleParserCSV::~CTimeSampleParserCSV() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

CExpected<CBuffer> CTimeSampleParserCSV::load(const std::string& path, const std::string& separator,
                                              uint32_t firstLine, const ProgressFn&) {
  TQ_TRACE_SCOPE("tqcore::CTimeSampleParserCSV::load");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  CExpected<std::vector<STimeSample>> samples = ReadSamples(___ct, path, separator, firstLine);
  if (samples.isError()) return samples.error();
  const uint64_t bytes = samples.get().size() * sizeof(STimeSample);
  // The heap buffer reports a request for the size it already has; that block is reused.
  if (!m_pImpl->samples.isNIL() && m_pImpl->samples.capacityInBytes() == bytes) {
    CBufferWriter(m_pImpl->samples).clear();
  } else {
    CExpected<bool> allocated = m_pImpl->samples.allocate(bytes, 0, ___ct, __LINE__);
    if (allocated.isError()) return allocated.error();
  }
  if (m_pImpl->samples.isNIL()) return TQ_ERROR("Out of memory");
  CExpected<uint64_t> appended = AppendSamples(___ct, m_pImpl->samples, samples.get());
  if (appended.isError()) return appended.error();
  CUnsafeBufferReader unsafe(m_pImpl->samples);
  return CBuffer::AssumeInside(unsafe.unsafeBytePtrAt(0), m_pImpl->samples.capacityInBytes(),
                               m_pImpl->samples.countInBytes());
}

CExpected<uint64_t> CTimeSampleParserCSV::load(const std::string& path, CBuffer& target, const std::string& separator,
                                               uint32_t firstLine, const ProgressFn&) {
  TQ_TRACE_SCOPE("tqcore::CTimeSampleParserCSV::load");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (target.isNIL()) return TQ_ERROR("NIL buffer");
  CExpected<std::vector<STimeSample>> samples = ReadSamples(___ct, path, separator, firstLine);
  if (samples.isError()) return samples.error();
  return AppendSamples(___ct, target, samples.get());
}

CExpected<uint64_t> CTimeSampleParserCSV::Export(const std::string& input, const std::string& output,
                                                 const std::string& separator, uint32_t firstLine,
                                                 const ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqcore::CTimeSampleParserCSV::Export");
  CTimeSampleParserCSV parser;
  CExpected<CBuffer> loaded = parser.load(input, separator, firstLine, progress);
  if (loaded.isError()) return loaded.error();
  const CBuffer& samples = loaded.get();
  const std::string file = output.empty() ? join({input, "dat"}, ".") : output;
  if (file.size() >= CCSVItemVector<STimeSample>::kPATH_SIZE) return TQ_ERROR("Path is too long.");
  CDiskBuffer disk;
  CExpected<bool> created = disk.activate(file.c_str(), CDiskBuffer::kDISK_CREATE, 0, samples.countInBytes());
  if (created.isError()) return created.error();
  // A new disk buffer counts its whole size as content; the samples replace it.
  CBufferWriter writer(disk);
  writer.clear();
  CBufferReader reader(samples);
  CExpected<uint64_t> written = writer.writeBytesAt(0, samples.countInBytes(), reader);
  if (written.isError()) return written.error();
  disk.sync();
  return samples.countInBytes() / sizeof(STimeSample);
}

}  // namespace tqcore
