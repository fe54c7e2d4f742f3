// Math values held in byte buffers, as text: a vector shows its first N whole elements, a run
// of matrices every whole row. The core's rules for buffer text hold: no content gives the
// empty text, elements are read whole and only inside the content.
#include <cstdarg>
#include <string>
#include <vector>

#include "core_buffer_stringio_inlines.h"
#include "core_strings.h"
#include "core_trace.h"
#include "math_type_io.h"

namespace tqcore {

namespace detail {

// Buffer text of math values with elements E: a vector shows its first N whole elements; a
// run of matrices (kRows) shows every whole row of N elements, each bracketed, at one level.
template <typename Served, typename E, std::size_t N, bool kRows>
class CMathBufferStringIO : public CAbstractBufferStringIO {
 public:
  std::string tostring(const CBuffer& buffer, int count, ...) const override {
    TQ_TRACE_MODULE("math_priv_buffer_strio");
    TQ_TRACE_SCOPE((TypedIOName<CBufferStringIO<Served>, Served>("tqcore::CBufferStringIO", "::tostring")));
    if (buffer.isNIL() || 0 == buffer.countInBytes()) return std::string();
    int precision = 0;
    std::string separator;
    va_list args;
    va_start(args, count);
    BufferTextOptions(count, args, precision, separator);
    va_end(args);
    const std::vector<std::string> items =
        BufferElementTexts<E>(___ct, buffer, count, precision, kRows ? UINT64_MAX : N);
    if constexpr (!kRows) {
      return "[" + join(items, separator) + "]";
    } else {
      // A last row that is not whole is not shown (nor a read failure inside it).
      std::vector<std::string> rows;
      for (std::size_t r = 0; (r + 1) * N <= items.size(); ++r)
        rows.push_back(
            "[" + join(std::vector<std::string>(items.begin() + r * N, items.begin() + (r + 1) * N), separator) + "]");
      return "[" + join(rows, separator) + "]";
    }
  }
  // A math value has no buffer form made from text.
  uint64_t buffersize(const std::string&) const override { return 0; }
  bool fillbuffer(const std::string&, CBuffer&) const override { return true; }
};

}  // namespace detail

template <typename E, std::size_t N>
class CBufferStringIO<tqmath::Vec<E, N>> : public detail::CMathBufferStringIO<tqmath::Vec<E, N>, E, N, false> {};
template <typename E, std::size_t N>
class CBufferStringIO<tqmath::Mat<E, N, N>> : public detail::CMathBufferStringIO<tqmath::Mat<E, N, N>, E, N, true> {
};

}  // namespace tqcore

namespace tqmath::detail {

void RegisterBufferTextIO() {
#define TQMATH_BUFFER_TEXT(name, ...) \
  HandConverter<tqcore::CBufferStringIO<__VA_ARGS__>, __VA_ARGS__>(&tqcore::CTypes::RegisterBufferStringIO);
  TQMATH_MAIN_VECS(TQMATH_BUFFER_TEXT)
  TQMATH_MATS(TQMATH_BUFFER_TEXT)
#undef TQMATH_BUFFER_TEXT
}

}  // namespace tqmath::detail
