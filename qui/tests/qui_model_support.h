#pragma once
// Qt's model checker over a model under test: QAbstractItemModelTester walks the model after
// every change it announces and reports contract breaches as warnings, which this watcher
// collects (the test asserts there are none).
#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <memory>

namespace quitest {

class CModelWatch {
 public:
  explicit CModelWatch(QAbstractItemModel* model) {
    Messages().clear();
    // Header announcements carry an orientation, which the signal spies queue as a meta-type.
    qRegisterMetaType<Qt::Orientation>("Qt::Orientation");
    m_previous = qInstallMessageHandler(&CModelWatch::Collect);
    m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
  }
  ~CModelWatch() {
    m_tester.reset();
    qInstallMessageHandler(m_previous);
  }
  CModelWatch(const CModelWatch&) = delete;
  CModelWatch& operator=(const CModelWatch&) = delete;

  // What the checker reported so far (joined, for the failure text).
  static QStringList& Messages() {
    static QStringList messages;
    return messages;
  }
  static std::string Report() { return Messages().join("\n").toStdString(); }

 private:
  static void Collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) Messages().append(text);
  }
  QtMessageHandler m_previous = nullptr;
  std::unique_ptr<QAbstractItemModelTester> m_tester;
};

}  // namespace quitest
