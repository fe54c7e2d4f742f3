#include "core_parser_tag_set.h"

namespace tqcore {

CAbstractTagSet::~CAbstractTagSet() = default;

}  // namespace tqcore
