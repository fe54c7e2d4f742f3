#pragma once
// Results whose failure changes nothing for the caller (a kill of a child already gone, a file
// already removed, an engine call nobody acts on): the error is taken so it does not count as
// unexamined.
#include "core_expected.h"

namespace tqshm {

template <typename T>
void Drop(tqcore::CExpected<T>&& result) {
  if (result.isError()) (void)result.error();
}

}  // namespace tqshm
