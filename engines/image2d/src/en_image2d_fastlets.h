#pragma once
// The registration table of the image-2D engine: its thirty rows in the order in which the
// plug-in's init calls their registrars and its teardown their removers. Each row's registrar
// tq_en_image2d::fastlet_<x> and remover tq_en_image2d::remove_fastlet_<x> live in the source
// module of the row's operations.

#define TQ_EN_IMAGE2D_TABLE(X)                                                                           \
  X(bin_to_cimage2d) X(cimage2d_to_bin) X(circular_shift) X(diff_2_images) X(div_2_images)                \
  X(dump_image2d) X(fliplr) X(flipud) X(horizzontally_append_matrices) X(image2d_validator)               \
  X(image_intensity) X(interpolation_image_points_bilinear) X(max_image) X(mean_image) X(mean_std_image) \
  X(mean_sum_pow_col_image) X(mean_sum_pow_row_image) X(min_image) X(prod_2_images)                      \
  X(scalar_multiplication) X(scalar_subtraction) X(scalar_sum) X(standard_deviation_image)               \
  X(sum_2_images) X(sum_col_image) X(sum_image) X(sum_row_image) X(mean_filter) X(gammainc)              \
  X(cimagend_to_image2d_BSQ)

namespace tq_en_image2d {

#define TQ_EN_IMAGE2D_DECLARE(x) \
  void fastlet_##x();            \
  void remove_fastlet_##x();
TQ_EN_IMAGE2D_TABLE(TQ_EN_IMAGE2D_DECLARE)
#undef TQ_EN_IMAGE2D_DECLARE

// The sub-registrars that the three group registrars call, in this order.
void fastlet_scalar_multiplication_real();
void fastlet_scalar_multiplication_gray();
void fastlet_scalar_multiplication_cpx();
void fastlet_scalar_multiplication_rgb();
void fastlet_scalar_subtraction_real();
void fastlet_scalar_subtraction_gray();
void fastlet_scalar_subtraction_cpx();
void fastlet_scalar_subtraction_rgb();
void fastlet_scalar_sum_real();

}  // namespace tq_en_image2d
