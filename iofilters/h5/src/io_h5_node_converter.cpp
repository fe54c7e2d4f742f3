// The HDF5 node converter: the pixel type and geometry of a dataset, the image made for it and
// the one read that fills it.
#include "io_h5_node_converter.h"

#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_abort.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "io_h5_common.h"

TQ_TRACE_MODULE("io_h5_node_converter");

namespace tqioh5 {

struct CH5NodeConverterSO::Impl {
  std::string m_strFilename;
  bool m_bUsed = false;
  std::unordered_map<std::string, tqacc::CImage2D> m_mapImages;
  std::string m_strResourceName;
};

namespace {

// What the dataset becomes: the image description, the leading dimensions of a cube of
// rank above 3 and the memory type of the read.
struct SPlan {
  tqacc::CImage2D::Info info{};
  std::vector<uint64_t> leading;
  hid_t memType = -1;
};

// The dataset's description as HDF5 gives it.
struct SShape {
  H5T_class_t typeClass = H5T_NO_CLASS;
  bool isSigned = false;
  bool variableString = false;
  uint64_t storedSize = 0;
  uint64_t nativeSize = 0;
  int rank = 0;
  uint64_t points = 0;
  hsize_t dims[64] = {};
};

tqacc::PixelType ChoosePixelType(const SShape& s) {
  using namespace tqacc;
  const bool integer = H5T_INTEGER == s.typeClass;
  const bool floating = H5T_FLOAT == s.typeClass;
  const bool layered = s.rank > 3 || (s.rank == 3 && s.dims[2] > 2);
  if (layered) {
    if (integer) return 1 == s.nativeSize ? LYNU08 : 2 == s.nativeSize ? LYNU16 : UNDEF;
    if (floating) return 4 == s.nativeSize ? LYNF32 : 8 == s.nativeSize ? REAL64 : UNDEF;
    return GRAY8;
  }
  if (s.rank <= 2) {
    // No gray type is signed: signed integers go to the float type that holds every value.
    if (integer && s.isSigned) return s.storedSize <= 2 ? REAL32 : 4 == s.storedSize ? REAL64 : UNDEF;
    if (integer) {
      switch (s.storedSize) {
        case 1: return GRAY8;
        case 2: return GRAY16;
        case 4: return RGBA;
        default: return UNDEF;
      }
    }
    if (floating) return 4 == s.storedSize ? REAL32 : 8 == s.storedSize ? REAL64 : UNDEF;
    return H5T_STRING == s.typeClass && 0 == s.rank ? GRAY8 : UNDEF;
  }
  if (integer) {
    switch (s.storedSize) {
      case 1: return RGB24;
      case 2: return CPXI16;
      case 4: return CPXI32;
      default: return UNDEF;
    }
  }
  if (floating) return 4 == s.storedSize ? CPXF32 : UNDEF;
  return UNDEF;
}

// Width, height and depth of the image; false when the pixels cannot hold exactly the
// dataset's bytes in its own order (the read would run past the image or misplace values).
// Bytes of one element as read: the stored width, or the float width signed integers widen to.
bool Widened(const SShape& s) { return H5T_INTEGER == s.typeClass && s.isSigned && s.rank <= 2; }
uint64_t ReadSize(const SShape& s, tqacc::PixelType type) {
  return Widened(s) ? (tqacc::REAL32 == type ? 4 : 8) : s.storedSize;
}

bool PlanGeometry(const SShape& s, tqacc::PixelType type, SPlan& plan) {
  auto atLeastOne = [](uint64_t v) { return 0 == v ? uint64_t(1) : v; };
  uint64_t height = s.dims[0], width = s.dims[1];
  uint64_t depth = 0;
  if (H5T_STRING == s.typeClass) {
    width = s.storedSize;
    height = 1;
  }
  if (s.rank > 3) {
    height = s.dims[s.rank - 2];
    width = s.dims[s.rank - 1];
    uint64_t values = 1;
    for (int i = 0; i < s.rank - 2; ++i) {
      plan.leading.push_back(s.dims[i]);
      values *= s.dims[i];
    }
    depth = atLeastOne(values) * s.nativeSize;
  } else if (s.rank == 3 && s.dims[2] > 2) {
    depth = s.nativeSize * s.dims[2];
  }
  width = atLeastOne(width);
  height = atLeastOne(height);
  if (width > UINT32_MAX || height > UINT32_MAX || depth > UINT16_MAX / 8) return false;
  tqacc::CImage2D::Info& ii = plan.info;
  ii.szWidthInPixel = uint32_t(width);
  ii.szHeightInPixel = uint32_t(height);
  ii.type = type;
  if (0 != depth) {
    ii.uDepthInBytes = uint16_t(depth);
    ii.uDepthInBits = uint16_t(depth * 8);
    ii.uSampleSizeInBits = uint16_t(s.nativeSize * 8);
  }
  const tqacc::CImage2D::Info valid = tqacc::CImage2D::ValidateImageInfo(ii);
  const uint64_t imageBytes = uint64_t(valid.uDepthInBytes) * width * height;
  return imageBytes == s.points * ReadSize(s, type);
}

}  // namespace

CH5NodeConverterSO::CH5NodeConverterSO(tqacc::CHDNodeConverterFactory* pF, const char* pStrFN)
    : tqacc::CHDNodeConverter(pF, nullptr == pStrFN ? std::string() : std::string(pStrFN)),
      m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqioh5::CH5NodeConverterSO::CH5NodeConverterSO");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Filename cannot be NULL");
    return;
  }
  m_pImpl->m_strFilename = pStrFN;
}

CH5NodeConverterSO::~CH5NodeConverterSO() { delete m_pImpl; }

std::vector<std::string> CH5NodeConverterSO::supportedFileTypes() { return DottedExtensions(); }

std::string CH5NodeConverterSO::filename() {
  TQ_TRACE_SCOPE("tqioh5::CH5NodeConverterSO::filename");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return std::string();
  }
  return m_pImpl->m_strFilename;
}

std::string CH5NodeConverterSO::resourceName() {
  TQ_TRACE_SCOPE("tqioh5::CH5NodeConverterSO::resourceName");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return std::string();
  }
  return m_pImpl->m_strResourceName;
}

tqcore::CExpected<bool> CH5NodeConverterSO::convert(const char* pStrHDNodePath, const char* output, const char*) {
  TQ_TRACE_SCOPE("tqioh5::CH5NodeConverterSO::convert");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    return TQ_ERROR("Implementation is NULL");
  }
  Impl& impl = *m_pImpl;
  if (impl.m_bUsed) return TQ_ERROR("Already used");
  impl.m_strResourceName = nullptr == pStrHDNodePath ? std::string() : std::string(pStrHDNodePath);
  impl.m_bUsed = true;

  CH5Id file(H5Fopen(impl.m_strFilename.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (!file.valid()) return TQ_ERROR("Could not open HDF5 file");
  hid_t datasetId = -1;
  {
    CH5SilentErrors quiet;
    datasetId = H5Dopen2(file.get(), impl.m_strResourceName.c_str(), H5P_DEFAULT);
  }
  CH5Id dataset(datasetId, H5Dclose);
  if (!dataset.valid()) return TQ_ERROR("Could not find data-set");
  CH5Id plist(H5Dget_create_plist(dataset.get()), H5Pclose);
  CH5Id stored(H5Dget_type(dataset.get()), H5Tclose);
  CH5Id space(H5Dget_space(dataset.get()), H5Sclose);
  if (!stored.valid() || !space.valid()) return TQ_ERROR("Undefined pixel type");
  CH5Id native(H5Tget_native_type(stored.get(), H5T_DIR_DESCEND), H5Tclose);

  SShape shape;
  shape.typeClass = H5Tget_class(stored.get());
  shape.isSigned = H5T_INTEGER == shape.typeClass && H5T_SGN_2 == H5Tget_sign(stored.get());
  shape.variableString = H5T_STRING == shape.typeClass && H5Tis_variable_str(stored.get()) > 0;
  shape.storedSize = H5Tget_size(stored.get());
  shape.nativeSize = native.valid() ? H5Tget_size(native.get()) : 0;
  shape.rank = H5Sget_simple_extent_ndims(space.get());
  const hssize_t points = H5Sget_simple_extent_npoints(space.get());
  if (shape.rank > 64) return TQ_ERROR("Rank exceeds Dimnensions");
  if (shape.rank < 0 || points < 0) return TQ_ERROR("Undefined pixel type");
  shape.points = uint64_t(points);
  H5Sget_simple_extent_dims(space.get(), shape.dims, nullptr);

  SPlan plan;
  const tqacc::PixelType pixelType = ChoosePixelType(shape);
  // Values are read in this machine's order through the native type when it has the stored
  // width; other classes (compounds, opaque, fixed strings) are copied as stored.
  const bool numeric = H5T_INTEGER == shape.typeClass || H5T_FLOAT == shape.typeClass;
  const bool sameWidth = native.valid() && shape.nativeSize == shape.storedSize;
  plan.memType = sameWidth ? native.get() : stored.get();
  if (Widened(shape)) plan.memType = tqacc::REAL32 == pixelType ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
  if (tqacc::UNDEF == pixelType || shape.variableString || (numeric && !sameWidth) || 0 == shape.storedSize ||
      !PlanGeometry(shape, pixelType, plan))
    return TQ_ERROR("Undefined pixel type");
  if (impl.m_mapImages.count(impl.m_strResourceName) != 0) return true;

  tqcore::CExpected<tqacc::CImage2D> expImage =
      nullptr != output ? tqacc::CImage2DCreator::Create(output, plan.info, tqacc::CGenericColor<unsigned char>{})
                        : tqacc::CImage2DCreator::CreateInRAM(plan.info, ___ct, __LINE__);
  if (expImage.isError()) return expImage.error();
  tqacc::CImage2D image = expImage.get();
  if (!plan.leading.empty()) {
    auto expSet = tqcore::PSet<std::vector<uint64_t>>(image.properties(), "dimensions", plan.leading);
    if (expSet.isError()) ___ct.logE(nullptr, "%s E=%s", "PSet(dimensions)", expSet.error().message());
  }
  tqacc::CImage2DWriter writer(image);
  unsigned char* pixels = writer.unsafeScanlineAt(0, 0);
  // One read fills the rows back to back: they must follow each other in memory.
  const uint64_t rowBytes = image.widthInPixel() * image.depthInBytes();
  if (nullptr == pixels || (image.heightInPixel() > 1 && writer.unsafeScanlineAt(0, 1) != pixels + rowBytes))
    return TQ_ERROR("Could not get a writer on image");
  if (H5Dread(dataset.get(), plan.memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, pixels) < 0)
    return TQ_ERROR("Could not read DATASET");
  if (nullptr == output) impl.m_mapImages.emplace(impl.m_strResourceName, image);
  return true;
}

tqcore::CExpected<tqacc::CImage2D> CH5NodeConverterSO::imageOf(const char* pStrHDNodePath, const char*) {
  TQ_TRACE_SCOPE("tqioh5::CH5NodeConverterSO::imageOf");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    return TQ_ERROR("Implementation is NULL");
  }
  auto it = m_pImpl->m_mapImages.find(nullptr == pStrHDNodePath ? std::string() : std::string(pStrHDNodePath));
  if (it == m_pImpl->m_mapImages.end()) return TQ_ERROR("No image");
  return it->second;
}

}  // namespace tqioh5
