#include "stream_source_image2d.h"

#include "core_trace.h"

TQ_TRACE_MODULE("stream_source_image2d");

namespace tqstream {

// The kinds keep no state of their own; the slot stays for the concrete sources' needs.
struct CImage2DSource::Impl {};
struct CImage3DSource::Impl {};

CImage2DSource::CImage2DSource() : m_pImpl(nullptr) {}
CImage2DSource::~CImage2DSource() { delete m_pImpl; }
std::string CImage2DSource::Type() { return "Image2DSource"; }
std::string CImage2DSource::type() const { return Type(); }

CImage3DSource::CImage3DSource() : m_pImpl(nullptr) {}
CImage3DSource::~CImage3DSource() { delete m_pImpl; }
std::string CImage3DSource::Type() { return "Image3DSource"; }
std::string CImage3DSource::type() const { return Type(); }

}  // namespace tqstream
