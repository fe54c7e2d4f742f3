#pragma once
namespace tq_en_blas_adv {
void fastlet_rowcol2llh_precise();
void remove_fastlet_rowcol2llh_precise();
}  // namespace tq_en_blas_adv
