// Out-of-line destructors of the observer interfaces (their meta-objects come from moc).
#include "qui_session_item_observers.h"

namespace tqqui {

CSessionItemClient::~CSessionItemClient() = default;
CSessionItemStatusListener::~CSessionItemStatusListener() = default;
CSessionItemNodeHandler::~CSessionItemNodeHandler() = default;

}  // namespace tqqui
