#pragma once
// "ATTRIBUTESIM": a placeholder attribute source with nothing to give.
#include "stream_source_attributes.h"

namespace tqstream {

class TQSTREAM_API CASSim : public CAttributesSource {
 public:
  CASSim();
  ~CASSim() override;
  tqcore::CProperties configuration() override;
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) override;
  bool hasAttributes() const override;
  const tqcore::CProperties& attributes() const override;
};

}  // namespace tqstream
