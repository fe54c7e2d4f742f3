#pragma once
// The engine as the product viewer meets it: a process with the acceleration services, the
// HDF5 reader and the engines whose operations the VAVERU engine calls, loaded once for the
// test binary. Products are small HDF5 files that python3-h5py writes at test time; each is
// opened through the hierarchical-data loader with the viewer's alias keys installed.
#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "acc_coord_conv_ref.h"
#include "acc_hd_loader_ref.h"
#include "acc_image2d_reader.h"
#include "acc_service_coord_conv_factory_registry.h"
#include "acc_engine_environment.h"
#include "acc_log_capture.h"
#include "acc_service_registry_fastlet.h"
#include "core_property_io.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "en_coordconv_default_fastlets.h"
#include "en_coordconv_vaveru_fastlets.h"
#include "tq_test.h"

namespace tqccvtest {

using namespace tq_en_coordconv_vaveru;

inline std::string Plugin(const char* kind, const char* name) { return tqacctest::BuiltPlugin(kind, name); }
inline std::string ThisPlugin() { return Plugin("engines", "tq_orvantis_en_coordconv_vaveru"); }

inline tqacc::CCSFastletRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

template <typename Sig>
std::function<Sig> Op(const char* name) {
  return Registry().__fastlet<std::function<Sig>>(name, tqcore::CCoreTrace::Empty());
}

using SigImage2DMin = tqcore::CExpected<bool, tqcore::CError>(const tqacc::CImage2D&, const uint64_t&, const uint64_t&,
                                                              const uint64_t&, const uint64_t&, tqcore::CProperties&,
                                                              tqcore::CBuffer&);

// The minimum of a REAL64 rectangle, for a process whose image engine does not offer one yet.
inline tqcore::CExpected<bool, tqcore::CError> MinimumStandIn(const tqacc::CImage2D& image, const uint64_t& x0,
                                                              const uint64_t& x1, const uint64_t& y0,
                                                              const uint64_t& y1, tqcore::CProperties& result,
                                                              tqcore::CBuffer&) {
  tqacc::CImage2DReader reader(image);
  double best = std::numeric_limits<double>::infinity();
  for (uint64_t y = y0; y <= y1; ++y)
    for (uint64_t x = x0; x <= x1; ++x) best = std::min(best, *reinterpret_cast<const double*>(reader.unsafeScanlineAt(x, y)));
  (void)tqcore::PSet<double>(result, "value", best).isError();
  return true;
}

// The reader, the engines the VAVERU engine calls and the engine itself.
class CEnvironment : public tqacctest::CEngineEnvironment {
 public:
  CEnvironment()
      : CEngineEnvironment({Plugin("iofilters", "tq_orvantis_io_h5"), Plugin("engines", "tq_orvantis_en_coordconv_default"),
                            Plugin("engines", "tq_orvantis_en_rpc"), Plugin("engines", "tq_orvantis_en_vaveru_proc"),
                            Plugin("engines", "tq_orvantis_en_image2d"), ThisPlugin()}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CEngineEnvironment::SetUp());
    if (!Registry().contains("IMAGE2D::MIN")) {
      auto exp = Registry().fastletAdd<std::function<SigImage2DMin>>(
          "IMAGE2D::MIN", std::function<SigImage2DMin>(&MinimumStandIn), "tests");
      ASSERT_FALSE(exp.isError()) << exp.error().message();
    }
  }
};

// One per test binary, whichever of the test sources it holds.
inline ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CEnvironment);

// An entry point of a loaded plug-in.
inline void CallEntry(const std::string& plugin, const char* symbol) {
  void* handle = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(nullptr, handle) << ::dlerror();
  auto* entry = reinterpret_cast<void (*)()>(::dlsym(handle, symbol));
  ASSERT_NE(nullptr, entry) << symbol;
  entry();
  ::dlclose(handle);
}

using CLogCapture = tqacctest::CLevelLogCapture;

// What the product programs share: the file, grids, time grid, GPS records and attributes
// under the node paths that the key map below names.
inline const char* const kPythonPrelude = R"PY(
import sys, h5py, numpy as np
f = h5py.File(sys.argv[1], 'w')
args = sys.argv[2:]
WEEKS_TO_2000 = 1042.857142857143
def grids(lat, lon, dtype='f8', prefix='VNIR'):
    f.create_dataset('Geo/%s_Lat' % prefix, data=np.asarray(lat, dtype))
    f.create_dataset('Geo/%s_Lon' % prefix, data=np.asarray(lon, dtype))
def times(seconds, dtype='f8'):
    d = (np.asarray(seconds, 'f8') / 86400.0).reshape(-1, 1)
    f.create_dataset('Geo/VNIR_Time', data=np.hstack([d, d]).astype(dtype))
def frames(pairs, synch):
    h = f.require_group('Info/Header')
    h.attrs.create('VNIRCorruptedFrameList', np.asarray(pairs, 'u1').reshape(-1, 2))
    h.attrs.create('Synch_Time', np.float32(synch))
def record_time(w, s, c=-18.0):
    return ((((float(w) - WEEKS_TO_2000) * 60) * 60) * 24) * 7 + float(s) + c
def gps(t, pos, corrupted=None, missing=None, pos_dtype='f4', week_dtype='u2', c=-18.0, shapes={}):
    t = np.asarray(t, 'f8'); n = len(t)
    w = np.floor((t - c) / 604800.0 + WEEKS_TO_2000)
    s = np.array([t[i] - c - record_time(w[i], 0.0, 0.0) for i in range(n)])
    pos = np.asarray(pos, 'f8').reshape(n, 3)
    g = f.require_group('Info/Ancillary/PVSdata')
    def put(group, name, values, dtype):
        shape = shapes.get(name, (n, 1))
        group.create_dataset(name, data=np.resize(np.asarray(values), shape[0] * shape[1]).reshape(shape).astype(dtype))
    for k, name in enumerate(['Wgs84_pos_x', 'Wgs84_pos_y', 'Wgs84_pos_z']):
        put(g, name, pos[:, k], pos_dtype)
    for name in ['Wgs84_vel_x', 'Wgs84_vel_y', 'Wgs_84_vel_z']:
        put(g, name, np.full(n, 7000.0), 'f4')
    put(g, 'Week_Number', w, week_dtype)
    put(g, 'GPS_Time_of_Last_Position', s, 'f8')
    h = f.require_group('Info/Header')
    put(h, 'Frame_Corrupted', np.zeros(n) if corrupted is None else corrupted, 'u2')
    put(h, 'Frame_Missing', np.zeros(n) if missing is None else missing, 'u2')
    if shapes:
        return None, None
    # The times as the engine will rebuild them from the stored week and seconds.
    sf = np.asarray(f['Info/Ancillary/PVSdata/GPS_Time_of_Last_Position'][:, 0], 'f8')
    wf = np.asarray(f['Info/Ancillary/PVSdata/Week_Number'][:, 0], 'f8')
    return [record_time(wf[i], sf[i], c) for i in range(n)], np.asarray(
        [f['Info/Ancillary/PVSdata/' + a][:, 0] for a in ['Wgs84_pos_x', 'Wgs84_pos_y', 'Wgs84_pos_z']], 'f8').T
def lagrange(ts, ps, t):
    out = np.zeros(3)
    for i in range(len(ts)):
        num = 1.0; den = 1.0
        for j in range(len(ts)):
            if j != i:
                num *= t - ts[j]; den *= ts[i] - ts[j]
        out += (num / den) * np.asarray(ps[i], 'f8')
    return out
def accepted(ts, ps, bad, t):
    k = [i for i in range(len(ts)) if not bad[i]][0]
    st, sp, last = [ts[k]], [ps[k]], ts[k]
    for j in range(k + 1, len(ts)):
        if abs(ts[j] - last) < 2.220446049250313e-15 or bad[j]:
            continue
        st.append(ts[j]); sp.append(ps[j]); last = ts[j]
    if len(st) > 13:
        near = min(range(len(st)), key=lambda i: (abs(st[i] - t), i))
        a = 0 if near < 6 else min(near - 6, len(st) - 13)
        st, sp = st[a:a + 13], sp[a:a + 13]
    return st, sp
def out(*values):
    print(' '.join('%.17g' % v for v in values))
)PY";

inline const char* const kKeyMap =
    "GEOLOC_VNIR_Lat = Geo/VNIR_Lat\n"
    "GEOLOC_VNIR_Lon = Geo/VNIR_Lon\n"
    "GEOLOC_VNIR_Time = Geo/VNIR_Time\n"
    "GEOLOC_SWIR_Lat = Geo/SWIR_Lat\n"
    "GEOLOC_SWIR_Lon = Geo/SWIR_Lon\n"
    "GEOLOC_VNIR_HGRP = Geo/VNIR_HGRP\n"
    "GEOLOC_PAN_HGRP = Geo/PAN_HGRP\n"
    "VNIRCorruptedFrameList = Info/Header/VNIRCorruptedFrameList\n"
    "Synch_Time = Info/Header/Synch_Time\n"
    "Product_StartTime = Info/Product_StartTime\n";

inline bool HaveH5py() {
  if (!std::ifstream("/usr/bin/python3").good()) return false;
  static const int code = tqtest::RunProcess({"/usr/bin/python3", "-c", "import h5py, numpy"}).exitCode;
  return 0 == code;
}

// An opened product; unloaded with the object.
struct SProduct {
  tqacc::CHDLoaderRef ref;
  std::string out;  // what the program printed (reference values)
  SProduct() = default;
  SProduct(const SProduct&) = delete;
  SProduct& operator=(const SProduct&) = delete;
  ~SProduct() {
    if (!ref.isNIL()) ref.unload();
  }
  // The printed numbers.
  std::vector<double> numbers() const {
    std::istringstream in(out);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
  }
};

// Writes the product with the prelude and program (arguments after the file name), opens it
// and installs the alias keys; a failure is a test failure and leaves ref NIL.
inline void MakeProduct(SProduct& product, const std::string& program, const std::vector<std::string>& args = {}) {
  static int serial = 0;
  const std::string path = tqtest::TempDir() + "/product" + std::to_string(++serial) + ".h5";
  std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                   std::string(kPythonPrelude) + program + "\nf.close()\n", path};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto run = tqtest::RunProcess(argv);
  ASSERT_EQ(0, run.exitCode) << run.err;
  product.out = run.out;
  auto exp = tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kDEFERRED, nullptr);
  ASSERT_FALSE(exp.isError()) << exp.error().message();
  product.ref = exp.get();
  const std::string map = path + ".keys";
  tqtest::WriteFile(map, kKeyMap);
  auto installed = product.ref.keyMapperInstall(map);
  ASSERT_FALSE(installed.isError()) << installed.error().message();
}

#define TQCCV_PRODUCT(product, ...)                                         \
  SProduct product;                                                         \
  do {                                                                      \
    if (!::tqccvtest::HaveH5py()) GTEST_SKIP() << "python3 with h5py missing"; \
    ASSERT_NO_FATAL_FAILURE(::tqccvtest::MakeProduct(product, __VA_ARGS__)); \
  } while (0)

// The message of an error result ("" for a value); the error counts as inspected.
template <typename T>
std::string ErrorText(tqcore::CExpected<T, tqcore::CError>&& exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}

inline tqcore::CProperties Props(uint32_t loader, const char* type) {
  tqcore::CProperties p;
  (void)tqcore::PSet<unsigned int>(p, "hd_loader_id", loader).isError();
  if (nullptr != type) (void)tqcore::PSet<std::string>(p, "geolocation_type", type).isError();
  return p;
}

inline tqacc::CCoordConv::Point Pt(double a, double b, double c = 0.0) {
  tqacc::CCoordConv::Point p{};
  p.m_v[0] = a;
  p.m_v[1] = b;
  p.m_v[2] = c;
  return p;
}

}  // namespace tqccvtest
