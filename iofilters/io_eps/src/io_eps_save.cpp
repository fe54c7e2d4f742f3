// EPS page writer: page geometry from the image's aspect ratio, the header and overlay composed
// from their templates (values inserted as text, never interpreted again), the raster as
// lowercase hex rows, all lines ending in CR LF.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_types.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_byte_string.h"
#include "core_file_writer.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_eps.h"

TQ_TRACE_MODULE("io_eps_main");

namespace tqioeps {
namespace {

constexpr uint64_t kBUFFER_BYTES = 65536;  // header and overlay buffers; texts end one byte earlier

// 427.2 rounded up to the next double: the height of the image box.
const double kBOX = std::nextafter(427.2, 1000.0);
const double kMARGIN = 14.173228346456694;  // 5 mm in points

const std::unordered_map<std::string, SPageFormat> gmPageFormats = [] {
  const SPageFormat page{kMARGIN, kMARGIN, 0.0, kBOX, 201.6, -kBOX, 14, 14, 216, 442};
  return std::unordered_map<std::string, SPageFormat>{{"A4", page}, {"A3", page}, {"A2", page}, {"A1", page}, {"A0", page}};
}();

const char* const kHEADER =
    "%%!PS-Adobe-3.0 EPSF-3.0\r\n%%%%Creator: TqOrvantis\r\n%%%%Title: ${TITLE}\r\n%%%%LanguageLevel: 2\r\n"
    "%%%%Pages: 1\r\n%%%%BoundingBox: %d %d %d %d\r\n%%%%Orientation: ${ORIENTATION}\r\n%%%%EndComments\r\n"
    "/DeviceRGB setcolorspace\r\n%.16f %.16f translate\r\n%.16f %.16f translate\r\n%.16f %.16f scale\r\n"
    "<< /ImageType 1\r\n/Width ${W} /Height ${H}\r\n/ImageMatrix [${W} 0 0 ${H} 0 0]\r\n/BitsPerComponent 8\r\n"
    "/Decode [0 1 0 1 0 1]\r\n/DataSource currentfile /ASCIIHexDecode filter\r\n>> image\r\n";
const char* const kOVERLAY =
    "grestore\r\nnewpath\r\n${OVERLAID_TEXT_RGB} setrgbcolor\r\n%d %d moveto /Symbol findfont ${OVERLAID_TEXT_SZ} "
    "scalefont setfont\r\n(${OVERLAID_TEXT}) show\r\n";

// Expands a template in one pass: "%%" is "%", "%d" and "%.16f" take the next integer or
// double (written locale-independently), "${NAME}" the value of NAME. Inserted values are not
// read again.
std::string Expand(const char* pTemplate, const std::vector<int32_t>& ints, const std::vector<double>& doubles,
                   const std::unordered_map<std::string, std::string>& values) {
  std::string out;
  size_t nextInt = 0, nextDouble = 0;
  const std::string t(pTemplate);
  for (size_t i = 0; i < t.size();) {
    if (0 == t.compare(i, 2, "%%")) {
      out += '%';
      i += 2;
    } else if (0 == t.compare(i, 2, "%d")) {
      out += std::to_string(nextInt < ints.size() ? ints[nextInt++] : 0);
      i += 2;
    } else if (0 == t.compare(i, 5, "%.16f")) {
      char text[400];
      const double v = nextDouble < doubles.size() ? doubles[nextDouble++] : 0.0;
      const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 16);
      out.append(text, r.ptr);
      i += 5;
    } else if (0 == t.compare(i, 2, "${")) {
      const size_t end = t.find('}', i);
      const auto it = values.find(t.substr(i + 2, end - i - 2));
      if (it != values.end()) out += it->second;
      i = end + 1;
    } else {
      out += t[i++];
    }
  }
  return out;
}

bool IsNumber(const std::string& text, size_t& i) {
  const size_t start = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == start) return false;
  if (i < text.size() && '.' == text[i]) {
    const size_t point = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == point) return false;
  }
  return true;
}

// Digits, optionally a point and further digits.
bool IsDecimal(const std::string& text) {
  size_t i = 0;
  return IsNumber(text, i) && i == text.size();
}

// Three decimal numbers separated by blanks.
bool IsColour(const std::string& text) {
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size() || ' ' != text[i]) return false;
      while (i < text.size() && ' ' == text[i]) ++i;
    }
    if (!IsNumber(text, i)) return false;
  }
  return i == text.size();
}

// The text as the inside of a PostScript string.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if ('\\' == ch || '(' == ch || ')' == ch) out += '\\';
    out += ch;
  }
  return out;
}

std::string OneLine(std::string text) {
  for (char& ch : text)
    if ('\r' == ch || '\n' == ch) ch = ' ';
  return text;
}

std::string Setting(const tqcore::CProperties& properties, const char* key, const char* configurationKey,
                    const char* fallback) {
  if (properties.contains(key)) {
    auto stored = properties.typeFor(key);
    if (stored.isError()) {
      (void)stored.error();
    } else if (stored.get() == tqcore::GetTypeIDHelper<std::string>::GetTypeID()) {
      return tqcore::PGet<std::string>(properties, key, fallback);
    }
  }
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  return configuration.get<std::string>(configurationKey, fallback);
}

// "<target>.XXXXXX" in the target's folder, created 0644 like a file written in place.
std::string TemporaryBeside(const std::string& target) {
  std::string name = target + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return std::string();
  (void)fchmod(fd, 0644);
  close(fd);
  return name;
}

int32_t ToInt32(double v) {
  if (std::isnan(v)) return 0;
  return v >= 2147483647.0 ? 2147483647 : (v <= -2147483648.0 ? -2147483647 - 1 : int32_t(v));
}

int32_t ToInt32(int64_t v) {
  return v > 2147483647 ? 2147483647 : (v < -2147483647 - 1 ? -2147483647 - 1 : int32_t(v));
}

}  // namespace

const std::unordered_map<std::string, SPageFormat>& PageFormats() { return gmPageFormats; }

tqcore::CExpected<bool> OverlaidTextPos(const tqcore::CProperties& placement, tqmath::Vec<int, 2>& position) {
  TQ_TRACE_SCOPE("OverlaidTextPos");
  const std::string where = tqcore::PGet<std::string>(placement, "overlaid_text_pos", "BottomLeft");
  const std::string text = tqcore::PGet<std::string>(placement, "overlaid_text", "");
  const std::string size = tqcore::PGet<std::string>(placement, "overlaid_text_sz", "20");
  const tqmath::Vec<int, 2> ll = tqcore::PGet<tqmath::Vec<int, 2>>(placement, "overlaid_text_img_BB_0", tqmath::Vec<int, 2>{0, 0});
  const tqmath::Vec<int, 2> ur = tqcore::PGet<tqmath::Vec<int, 2>>(placement, "overlaid_text_img_BB_1", tqmath::Vec<int, 2>{0, 0});
  // The size counts by its leading digits (12.5 as 12); without one, 20.
  size_t digits = 0;
  while (digits < size.size() && std::isdigit(static_cast<unsigned char>(size[digits]))) ++digits;
  uint64_t s = 20;
  if (digits > 0) {
    auto parsed = tqcore::CByteString::CStringToUInt64(size.substr(0, digits).c_str(), 10);
    if (parsed.isError()) {
      (void)parsed.error();
    } else {
      s = parsed.get();
    }
  }
  const uint64_t ns = uint64_t(text.size()) * s;
  // Sizes beyond any page saturate instead of wrapping.
  const int32_t w = ToInt32(std::trunc(double(ns) * 0.6));
  const int32_t sz = ToInt32(int64_t(std::min<uint64_t>(s, 2147483647u)));
  if ("BottomLeft" == where) {
    position = tqmath::Vec<int, 2>{ll.m_v[0], ll.m_v[1]};
  } else if ("BottomRight" == where) {
    position = tqmath::Vec<int, 2>{ToInt32(int64_t(ur.m_v[0]) - w), ll.m_v[1]};
  } else if ("TopLeft" == where) {
    position = tqmath::Vec<int, 2>{ll.m_v[0], ToInt32(int64_t(ur.m_v[1]) - sz)};
  } else if ("TopRight" == where) {
    position = tqmath::Vec<int, 2>{ToInt32(int64_t(ur.m_v[0]) - w), ToInt32(int64_t(ur.m_v[1]) - sz)};
  } else {
    return TQ_ERROR("Position for Overlaid Text not implemented");
  }
  return true;
}

tqcore::CExpected<bool> Save(const char* path, const tqacc::CImage2D& image, const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqioeps::Save");
  if (nullptr == path) return TQ_ERROR("Could not open file");
  ___ct.logN(nullptr, "[%s %s] ENTERING ROUTINE...\n", "IO EPS", "SAVER");
  tqcore::CHeapBuffer header = tqcore::CHeapBuffer::Create(kBUFFER_BYTES, 0, ___ct, __LINE__);
  if (header.isNIL()) return TQ_ERROR("Out of memory");
  char* pHeader = tqcore::CUnsafeBufferWriter(header).unsafeCStringAt(0);
  if (nullptr == pHeader) return TQ_ERROR("Pointer to EPS header is NULL");

  const std::string format = tqcore::PGet<std::string>(properties, "page_format", "A4");
  const auto found = gmPageFormats.find(format);
  if (found == gmPageFormats.end()) return TQ_ERROR("Unsupported page format");
  const SPageFormat& r = found->second;

  const uint64_t width = image.widthInPixel(), height = image.heightInPixel();
  const double a = (0 == height) ? 0.0 : double(width) / double(height);
  ___ct.logN(nullptr, "[%s %s] PAGE-FORMAT:%s W=%zu H=%zu ASPECT=%f\n", "IO EPS", "SAVER", format.c_str(),
             size_t(width), size_t(height), a);
  const bool portrait = width <= height;
  ___ct.logN(nullptr, "[%s %s] PAGE-LAYOUT:%s\n", "IO EPS", "SAVER", portrait ? "portrait" : "landscape");
  SPageFormat page = r;
  if (portrait) {
    page.urx = ToInt32(std::trunc(double(r.ury) * a));
    page.tx2 = 0.0;
    page.ty2 = r.ty2;
    page.sx = -r.sy * a;
    page.sy = r.sy;
  } else {
    page.urx = r.ury;
    page.ury = ToInt32(std::trunc(double(r.ury) / a)) + 4;
    page.tx2 = 0.0;
    page.ty2 = -r.sy / a;
    page.sx = -r.sy;
    page.sy = r.sy / a;
  }

  const tqacc::CImage2D copy = image;
  const tqacc::PixelType type = copy.info().type;
  ___ct.logN(nullptr, "[%s %s] IN PIXEL-TYPE: %s\n", "IO EPS", "SAVER", tqacc::PixelTypeToString(type));
  if (tqacc::RGB24 != type && tqacc::BGR24 != type) return TQ_ERROR("Only RGB images allowed");

  // The page is written under a temporary name and renamed over the target when complete; any
  // failure removes it and leaves an existing target as it was.
  const std::string target(path);
  const std::string temporary = TemporaryBeside(target);
  tqcore::CFileWriter file;
  bool opened = false;
  if (!temporary.empty()) {
    auto exp = file.open(temporary.c_str(), 0);
    if (exp.isError()) {
      (void)exp.error();
    } else {
      opened = true;
    }
  }
  if (!opened || file.isNIL()) {
    if (!temporary.empty()) unlink(temporary.c_str());
    return TQ_ERROR("Could not open file");
  }
  const auto failed = [&](tqcore::CError error) -> tqcore::CExpected<bool> {
    file.close();
    unlink(temporary.c_str());
    return error;
  };

  const std::string title = OneLine(tqcore::PGet<std::string>(properties, "title", "NONE"));
  ___ct.logN(nullptr, "[%s %s] PREPARING OUTPUT STRING HEADER...\n", "IO EPS", "SAVER");
  const std::string headerText =
      Expand(kHEADER, {page.llx, page.lly, page.urx, page.ury}, {page.tx1, page.ty1, page.tx2, page.ty2, page.sx, page.sy},
             {{"TITLE", title},
              {"ORIENTATION", portrait ? "portrait" : "landscape"},
              {"W", std::to_string(width)},
              {"H", std::to_string(height)}});
  // A header that does not fit its buffer is refused whole rather than cut.
  if (headerText.size() >= kBUFFER_BYTES) return failed(TQ_ERROR("Out of memory"));
  std::memcpy(pHeader, headerText.c_str(), headerText.size() + 1);
  if (auto e = file.print(pHeader); e.isError()) return failed(e.error());

  tqcore::CHeapBuffer line = tqcore::CHeapBuffer::Create(6 * width + 1, 0, ___ct, __LINE__);
  char* pLine = line.isNIL() ? nullptr : tqcore::CUnsafeBufferWriter(line).unsafeCStringAt(0);
  if (nullptr == pLine) return failed(TQ_ERROR("Could not allocate line"));
  std::memset(pLine, 0, 6 * width + 1);
  ___ct.logN(nullptr, "[%s %s] WRITING RASTER DATA...\n", "IO EPS", "SAVER");
  static const char kHex[] = "0123456789abcdef";
  const int red = tqacc::BGR24 == type ? 2 : 0, blue = tqacc::BGR24 == type ? 0 : 2;
  tqacc::CImage2DPixelReader<tqacc::SPixelRGB24> reader(copy);
  for (uint64_t y = 0; y < height; ++y) {
    auto row = reader.scanlineAt(0, y);
    if (row.isError()) return failed(row.error());
    const auto* pBytes = reinterpret_cast<const uint8_t*>(row.get());
    char* p = pLine;
    for (uint64_t x = 0; x < width; ++x) {
      const uint8_t rgb[3] = {pBytes[3 * x + red], pBytes[3 * x + 1], pBytes[3 * x + blue]};
      for (uint8_t v : rgb) {
        *p++ = kHex[v >> 4];
        *p++ = kHex[v & 15];
      }
    }
    *p = '\0';
    if (auto e = file.print(pLine); e.isError()) return failed(e.error());
    if (auto e = file.print("\r\n"); e.isError()) return failed(e.error());
  }
  if (auto e = file.print(">\r\n"); e.isError()) return failed(e.error());
  ___ct.logN(nullptr, "[%s %s] MANAGE TEXT OVERLAY...\n", "IO EPS", "SAVER");

  const std::string text = tqcore::PGet<std::string>(properties, "overlaid_text", "");
  if (!text.empty()) {
    std::string colour = Setting(properties, "overlaid_text_rgb", "eps.overlaid_text_rgb", "1 0 0");
    std::string size = Setting(properties, "overlaid_text_sz", "eps.overlaid_text_sz", "20");
    const std::string where = Setting(properties, "overlaid_text_pos", "eps.overlaid_text_pos", "BottomLeft");
    if (!IsColour(colour)) colour = "1 0 0";
    if (!IsDecimal(size)) size = "20";
    ___ct.logN(nullptr, "[%s %s] PRODUCING OUTPUT EPS BUFFER...\n", "IO EPS", "SAVER");
    tqcore::CHeapBuffer overlay = tqcore::CHeapBuffer::Create(kBUFFER_BYTES, 0, ___ct, __LINE__);
    if (overlay.isNIL()) return failed(TQ_ERROR("Out of memory"));
    char* pOverlay = tqcore::CUnsafeBufferWriter(overlay).unsafeCStringAt(0);
    if (nullptr == pOverlay) return failed(TQ_ERROR("Pointer to EPS overlaid text is NULL"));
    tqcore::CProperties placement;
    {
      auto e1 = tqcore::PSet<std::string>(placement, "overlaid_text_pos", where);
      auto e2 = tqcore::PSet<std::string>(placement, "overlaid_text", text);
      auto e3 = tqcore::PSet<std::string>(placement, "overlaid_text_sz", size);
      auto e4 = tqcore::PSet<tqmath::Vec<int, 2>>(placement, "overlaid_text_img_BB_0", tqmath::Vec<int, 2>{page.llx, page.lly});
      auto e5 = tqcore::PSet<tqmath::Vec<int, 2>>(placement, "overlaid_text_img_BB_1", tqmath::Vec<int, 2>{page.urx, page.ury});
      for (auto* pExp : {&e1, &e2, &e3, &e4, &e5})
        if (pExp->isError()) {
          const tqcore::CError error = pExp->error();
          for (auto* pRest : {&e1, &e2, &e3, &e4, &e5})
            if (pRest->isError()) (void)pRest->error();
          return failed(error);
        }
    }
    tqmath::Vec<int, 2> position{0, 0};
    auto placed = OverlaidTextPos(placement, position);
    const std::string overlayText =
        Expand(kOVERLAY, {position.m_v[0], position.m_v[1]}, {},
               {{"OVERLAID_TEXT_RGB", colour}, {"OVERLAID_TEXT_SZ", size}, {"OVERLAID_TEXT", Escaped(text)}});
    if (overlayText.size() >= kBUFFER_BYTES) return failed(TQ_ERROR("Out of memory"));
    if (placed.isError()) return failed(placed.error());
    std::memcpy(pOverlay, overlayText.c_str(), overlayText.size() + 1);
    if (auto e = file.print(pOverlay); e.isError()) return failed(e.error());
  }
  file.close();
  if (0 != std::rename(temporary.c_str(), target.c_str())) {
    unlink(temporary.c_str());
    return TQ_ERROR("Could not open file");
  }
  ___ct.logN(nullptr, "[%s %s] DONE.\n", "IO EPS", "SAVER");
  return true;
}

}  // namespace tqioeps
