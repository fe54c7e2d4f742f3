#pragma once
// The attribute kind of stream sources.
#include <string>

#include "stream_source.h"

namespace tqstream {

class TQSTREAM_API CAttributesSource : public CSource {
 public:
  CAttributesSource();
  ~CAttributesSource() override;
  static std::string Type();
  std::string type() const override;
  virtual bool hasAttributes() const = 0;
  virtual const tqcore::CProperties& attributes() const = 0;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
