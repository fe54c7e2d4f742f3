// IMAGE2D::VALIDITY: does every sample of an image hold a finite number? The pixel type picks
// the check's instance; the remover logs a failed removal.
#include "acc_image2d.h"
#include "core_error.h"
#include "core_expected.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"
#include "en_image2d_validator.h"

TQ_TRACE_MODULE("en_image2d_fastlet_image2d_validator");

namespace tq_en_image2d {

namespace {

tqcore::CExpected<bool> Validity(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_image2d_validator::Validity");
  if (image.isNIL()) return TQ_ERROR("Error, input image is NIL.");
  switch (image.info().type) {
#define TQ_EN_IMAGE2D_VALIDATE_CASE(P, code) \
  case tqacc::code: return validateImgAnal<P>(image);
    TQ_EN_IMAGE2D_VALIDATED(TQ_EN_IMAGE2D_VALIDATE_CASE)
#undef TQ_EN_IMAGE2D_VALIDATE_CASE
    default: return TQ_ERROR("Unsupported pixel type");
  }
}

}  // namespace

TQ_EN_IMAGE2D_REGISTRAR(image2d_validator, Row("IMAGE2D::VALIDITY", &Validity))

void remove_fastlet_image2d_validator() {
  TQ_TRACE_SCOPE("tq_en_image2d::remove_fastlet_image2d_validator");
  RemoveNames(___ct, {"IMAGE2D::VALIDITY"}, "fsr.fastletRemove(TQ_FASTLET_IMAGE2D_VALIDITY)");
}

}  // namespace tq_en_image2d
