// The NIL session item: what a handle answers when it names no registered item.
#include <cstdlib>

#include "core_abort.h"
#include "qui_modules.h"
#include "qui_session_item.h"

TQQUI_TRACE_MODULE(SiNil);

namespace tqqui {

CSessionItemNIL::CSessionItemNIL() = default;
CSessionItemNIL::~CSessionItemNIL() = default;

QString CSessionItemNIL::name() { return QString(); }
QString CSessionItemNIL::label() { return QString(); }
QString CSessionItemNIL::type() { return QString(); }
QString CSessionItemNIL::description() { return QString(); }
bool CSessionItemNIL::isNIL() const { return true; }
QList<QVariant> CSessionItemNIL::columnData() { return QList<QVariant>(); }
void CSessionItemNIL::rebuildByStatements(const QStringList&) {}
QStringList CSessionItemNIL::serializationStatements() const { return QStringList(); }
void CSessionItemNIL::setColumnData(int, const QVariant&) {}
void CSessionItemNIL::cleanup() {}
void CSessionItemNIL::onStatusChanged(Status, Status) {}

tqcore::CExpected<bool> CSessionItemNIL::load(const QString&, const std::function<bool(tqcore::CProgressInfo&)>&) {
  return false;
}

bool CSessionItemNIL::canLoad() const { return false; }
bool CSessionItemNIL::hasRawData() const { return false; }

const CSessionItemRawDataReader& CSessionItemNIL::rawData(CSessionItemFeature&) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemNIL::rawData");
  TQ_BUG("true", "This session item is NIL");
  // There is no reader to hand out: a handler that returns cannot continue the call.
  std::abort();
}

CSessionItemNIL& CSessionItemNIL::Instance() {
  // Never destroyed: handles may be resolved by other libraries' static destructors.
  static CSessionItemNIL* const pNil = new CSessionItemNIL;
  return *pNil;
}

}  // namespace tqqui
