#pragma once
// The main application's end of the link to the render server: owns the core link's transport,
// starts the render server with the first packet, turns property updates into core-link
// packets (queued, three per 1 ms tick, or scheduled at once) and offers the named workspace
// commands and the image operations.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

#include "core_service.h"
#include "qui_export.h"

namespace tqcore {
class CCSCoreLink;
}

namespace tqqui {

class TQQUI_API CCSWorkspace : public QObject, public tqcore::CCoreService {
  Q_OBJECT

 public:
  struct Stats {
    uint64_t u64Unused0 = 0;
    // Queued packets that the timer handed to the core link manager.
    uint64_t u64Dequeued = 0;
    uint64_t u64Unused2 = 0;
  };

  static const char* const kEV_IMAGE_ADDED;    // "tqqui::CCSWorkspace::ImgAdd"
  static const char* const kEV_IMAGE_REMOVED;  // "tqqui::CCSWorkspace::ImgRem"
  static const char* const kEV_IMAGE_CLEARED;  // "tqqui::CCSWorkspace::ImgClr"

  CCSWorkspace(const QString& renderServerProgram, const QString& configurationFile, bool optirun);
  ~CCSWorkspace() override;
  CCSWorkspace(const CCSWorkspace&) = delete;
  CCSWorkspace& operator=(const CCSWorkspace&) = delete;

  static const char* Type() { return "tqqui::CCSWorkspace"; }
  const char* type() const override { return Type(); }

  void link();
  // Only marks the link as shut down: the timer, the queue and a running render server stay.
  void shutdown();
  tqcore::CCSCoreLink& corelink();

  void corelinkEnqueue(const QString& group, const QString& property, const QByteArray& payload, const QString& type);
  void corelinkSend(const QString& group, const QString& property, const QByteArray& payload, const QString& type);
  void corelinkSet(const QString& group, const QString& property, const QString& value, const QString& type);

  void commandSend(const QString& workspace, const QString& command, const QList<QVariant>& args);
  void imageSet(const QString& workspace, const QString& key);
  void imageClr(const QString& workspace);

  const Stats& stats() const;

 protected slots:
  void slotOnTimeout();

 private:
  struct Impl;
  Impl* m_pImpl;
  uint32_t m_u32Count = 0;
  Stats m_stats;
};

}  // namespace tqqui
