#pragma once
// tqacc::CCSAlgorithmController: the service through which the main desktop program (master)
// has the render server (slave) load data, list analyzers and algorithms, create, validate and
// run algorithm instances, execute command lists and export views. Both processes hold one,
// built by the engine loader; the role is chosen once with setWorkingMode (SLAVE at
// construction).
//
// Messages are core-link properties of group "controller": commands go master to slave through
// the delegate the host installs, feedback and "listen" events come back to the handlers the
// master registers on the process's core link. Anything larger than a packet travels in the
// exchange store and is named by its 64-bit unique key. Requests are queued and sent one per
// monitor() call; request ids count 0, 1, 2 ... per controller. No lock: every operation,
// monitor() and the handlers run on the thread that pumps the core link.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "core_expected.h"
#include "core_property_publisher.h"
#include "core_service.h"

namespace tqcore {
class CProperties;
struct CProgressInfo;
}

namespace tqacc {

class CImage2DModel;
class CLayerModel;

// One algorithm instance created by the slave; copied byte for byte (528 bytes).
struct SAlgorithmInstanceDescriptor {
  uint64_t u64ID = 0;             // instance id, from 1; 0 is never an instance
  uint64_t au64ROIs[64] = {};     // "gcp_id" of each region of interest
  uint64_t u64Count = 0;          // valid entries of au64ROIs (0: whole image)
};
static_assert(sizeof(SAlgorithmInstanceDescriptor) == 528, "An instance descriptor is 528 bytes");

// Payload of the key-carrying feedback messages.
struct PrivKeyData {
  uint64_t u64ReqID = 0;
  uint64_t u64UniqueKey = 0;
};
static_assert(sizeof(PrivKeyData) == 16, "Key data is 16 bytes");

class TQACC_API CCSAlgorithmController : public tqcore::CCoreService, public tqcore::CPropertyPublisher {
 public:
  enum WorkingMode : uint8_t { MASTER = 0, SLAVE = 1 };

  // (command text "controller###<property>", type name, payload, payload size)
  using CoreLinkDelegate = std::function<tqcore::CExpected<bool>(const char*, const char*, const unsigned char*, uint64_t)>;
  using ListCallback = std::function<void(const std::vector<std::string>&)>;
  using PropertiesCallback = std::function<void(const tqcore::CProperties&)>;
  using CreateCallback = std::function<void(const std::vector<SAlgorithmInstanceDescriptor>&)>;
  using ValidateCallback = std::function<void(const bool&, const tqcore::CProperties&)>;
  using RunCallback = std::function<void(const uint64_t&, const bool&, const std::string&)>;
  using TextCallback = std::function<void(const std::string&)>;
  using StopCallback = std::function<void()>;
  using ProgressCallback = std::function<void(const tqcore::CProgressInfo&)>;

  CCSAlgorithmController();
  ~CCSAlgorithmController() override;
  CCSAlgorithmController(const CCSAlgorithmController&) = delete;
  CCSAlgorithmController& operator=(const CCSAlgorithmController&) = delete;

  static const char* Type() { return "tqacc::CCSAlgorithmController"; }
  const char* type() const override { return Type(); }

  WorkingMode workingMode() const;
  // MASTER installs the command senders and registers the feedback handlers (once).
  void setWorkingMode(WorkingMode mode);
  void setCoreLinkDelegate(const CoreLinkDelegate& delegate);
  tqcore::CExpected<bool> setImageModelForTag(const char* tag, CImage2DModel* pModel);
  tqcore::CExpected<bool> setLayerModelFor(const char* tag, CLayerModel* pModel);

  // Request operations of the master ("Not allowed" in the slave role). A command whose
  // payload would not fit one core-link packet is refused with "Payload too large".
  tqcore::CExpected<bool> requestAnalyzerList(const ListCallback& callback);
  tqcore::CExpected<bool> requestAlgorithmList(const ListCallback& callback);
  tqcore::CExpected<bool> requestAnalyzerRun(const tqcore::CProperties& properties, const PropertiesCallback& callback);
  tqcore::CExpected<bool> requestRequirementsFor(const char* algorithm, const PropertiesCallback& callback);
  tqcore::CExpected<bool> requestCreate(const char* algorithm, const char* tag, const CreateCallback& callback);
  // 1 when queued.
  tqcore::CExpected<uint64_t> requestDataLoad(const char* pStrFN, const char* pStrTag, const PropertiesCallback& callback);
  // 0 when queued; the tag "@PRIVATE" makes it a data export. In the slave role the command
  // list is loaded into the scripting engine of this process instead.
  tqcore::CExpected<uint64_t> requestExecute(const char* pStrCmdList, const char* pStrTag,
                                             const PropertiesCallback& callback);
  tqcore::CExpected<bool> requestValidateFor(uint64_t id, const tqcore::CProperties& properties,
                                             const ValidateCallback& callback);
  tqcore::CExpected<bool> requestRunFor(const std::vector<uint64_t>& ids, const RunCallback& callback);
  tqcore::CExpected<bool> requestCancelFor(uint64_t id, const TextCallback& callback);
  tqcore::CExpected<bool> requestProgressFor(uint64_t id, const ProgressCallback& callback);
  tqcore::CExpected<bool> requestStopFor(uint64_t id, const StopCallback& callback);
  tqcore::CExpected<bool> resultsFor(uint64_t id, tqcore::CProperties& out);

  // Events: tell stores the set in region "listen_tell" and sends "listen"; a master calls the
  // callback registered for "<toolTag>.<event>".
  void listen(const char* pStrToolTag, const char* pStrEvent, const PropertiesCallback& callback);
  void tell(const char* pStrToolTag, const char* pStrEvent, const tqcore::CProperties& properties);

  // Master: sends the oldest queued request, if any.
  void monitor();

  struct Impl;

 private:
  Impl* m_pImpl;
};

// File-name hand-over: a core-link payload is too small for a path or a command line, so the
// text goes into the exchange store (region "filename-exchange" + the tag's text before its
// first "@@@", item "filename.<counter>", text property "filename") and only the item's unique
// key travels, as decimal text. The counter is the caller's and is incremented first. Every
// failure gives the empty text and one console line.
TQACC_API std::string TqPrivExchangeStoreSetFilename(const std::string& tag, const char* text, std::size_t& counter);
// The text stored under the key text; a null key text is a bug report.
TQACC_API std::string TqPrivExchangeStoreGetFilename(const char* pStr);

}  // namespace tqacc
