// Entry points of the linear-algebra engine plug-in.
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_plugin");

// The operations in registration order.
extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tq_en_blas::fastlet_back_slash();
  tq_en_blas::fastlet_cond();
  tq_en_blas::fastlet_inverse();
  tq_en_blas::fastlet_lu_decomposition();
  tq_en_blas::fastlet_matrix_product();
  tq_en_blas::fastlet_matrix_product_rows();
  tq_en_blas::fastlet_matrix_vector_product();
  tq_en_blas::fastlet_minimization_powell();
  tq_en_blas::fastlet_norm_p2();
  tq_en_blas::fastlet_svd();
  tq_en_blas::fastlet_transpose();
  tq_en_blas::fastlet_interp_1d();
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tq_en_blas::remove_fastlet_back_slash();
  tq_en_blas::remove_fastlet_cond();
  tq_en_blas::remove_fastlet_inverse();
  tq_en_blas::remove_fastlet_lu_decomposition();
  tq_en_blas::remove_fastlet_matrix_product();
  tq_en_blas::remove_fastlet_matrix_product_rows();
  tq_en_blas::remove_fastlet_matrix_vector_product();
  tq_en_blas::remove_fastlet_minimization_powell();
  tq_en_blas::remove_fastlet_norm_p2();
  tq_en_blas::remove_fastlet_svd();
  tq_en_blas::remove_fastlet_transpose();
  tq_en_blas::remove_fastlet_interp_1d();
}
