#pragma once
// YAML reader facade, shaped like the JSON one. Its only implementation reads nothing: every
// text is accepted and answers 0.
#include "core_parser_text.h"

namespace tqcore {

class TQCORE_API CParserYAML : public CParserText<CParserYAML> {};

}  // namespace tqcore
