// The workspace service: the render server's start, the packet queue and its timer, and the
// command table with the image operations.
#include "qui_workspace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_format.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "core_service_os.h"
#include "core_time.h"
#include "qui_modules.h"
#include "qui_workspace_seam.h"
#include "shm_cs4corelink.h"

TQQUI_TRACE_MODULE(Workspace);

namespace tqqui {

const char* const CCSWorkspace::kEV_IMAGE_ADDED = "tqqui::CCSWorkspace::ImgAdd";
const char* const CCSWorkspace::kEV_IMAGE_REMOVED = "tqqui::CCSWorkspace::ImgRem";
const char* const CCSWorkspace::kEV_IMAGE_CLEARED = "tqqui::CCSWorkspace::ImgClr";

namespace detail {
namespace {
uint64_t (*gPidFn)() = nullptr;
std::string (*gTimeFn)() = nullptr;
}  // namespace

uint64_t WorkspaceProcessId() { return gPidFn != nullptr ? gPidFn() : tqcore::CCSOperatingSystem::GetPID(); }

std::string WorkspaceLocalTime() {
  if (gTimeFn != nullptr) return gTimeFn();
  char text[64];
  return tqcore::TimeGetString(text, sizeof(text), "%Y%m%d_%H%M%S", false);
}

void SetWorkspaceStampForTesting(uint64_t (*pid)(), std::string (*localTime)()) {
  gPidFn = pid;
  gTimeFn = localTime;
}
}  // namespace detail

namespace {

enum class LinkState { kNOT_STARTED, kSHUT_DOWN, kLINKED };

tqcore::CCSCoreLinkManager& Manager() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>();
}

// One command of the table: group pattern, property, type, minimum argument count, route.
struct SCommand {
  const char* command;
  const char* group;
  const char* property;
  const char* type;
  int minArgs;
  bool direct;
};

constexpr SCommand kCOMMANDS[] = {
    {"move_to", "full_res_%1", "move_to", "Point2Df", 1, false},
    {"generate_aoi", "layer_man_%1", "shape_generate", "geometry", 1, false},
    {"destroy_aoi", "layer_man_%1", "shape_destroy", "gcp_id", 1, false},
    {"show_aoi", "layer_man_%1", "shape_show", "gcp_id", 1, false},
    {"hide_aoi", "layer_man_%1", "shape_hide", "gcp_id", 1, false},
    {"change_aoi", "layer_man_%1", "shape_change", "geometry", 1, false},
    {"move_to_aoi", "layer_man_%1", "shape_focus", "gcp_id", 1, false},
    {"select_aoi", "layer_man_%1", "shape_select", "gcp_id", 1, false},
    {"deselect_aoi", "layer_man_%1", "shape_deselect", "gcp_id", 1, false},
    {"set_name_aoi", "layer_man_%1", "shape_name", "gcp_id_and_name", 2, false},
    {"set_geo_info_aoi", "layer_man_%1", "shape_geo_info", "gcp_id_and_geo_info", 2, false},
    {"set_color_aoi", "layer_man_%1", "shape_color", "gcp_id_and_color", 2, false},
    {"theta_az", "theta_az_%1", "angle", "float32", 1, false},
    {"theta_rg", "theta_rg_%1", "angle", "float32", 1, false},
    {"shape_property", "layer_man_%1", "shape_property", "gcp_id_propdescriptor", 2, false},
    {"max_aoi", "layer_man_%1", "shape_maximum", "gcp_id", 1, true},
    {"max_aoi_box", "layer_man_%1", "shape_maximum_box", "gcp_id_and_uint64", 2, true},
    {"ambiguities_aoi", "layer_man_%1", "shape_ambiguities", "gcp_id_and_hdkeymappath", 2, true},
    {"roi_show", "roi_%1", "show", "gcp_id", 1, false},
    {"roi_hide", "roi_%1", "hide", "gcp_id", 1, false},
    {"roi_zoom", "roi_%1", "zoom", "float32", 1, true},
    {"keyb_hi", "full_res_%1", "keyb_hi", "string", 1, false},
    {"keyb_lv", "full_res_%1", "keyb_lv", "string", 1, false},
    {"keyb_iv", "roi_%1", "keyb_iv", "string", 1, false},
};

const char* const kNO_IMAGE = "@NO-IMAGE@";

// The start failure: a modal box where a screen is, standard error on a headless run (the
// off-screen platform or no application object), where nobody could close a box.
void ShowStartFailure() {
  const bool headless = nullptr == qobject_cast<QApplication*>(QCoreApplication::instance()) ||
                        QGuiApplication::platformName() == QLatin1String("offscreen") ||
                        QGuiApplication::platformName() == QLatin1String("minimal");
  if (headless) {
    std::fprintf(stderr, "CRITICAL ERROR: Could not start DoruzaDuraziDA\n");
    return;
  }
  QMessageBox::critical(nullptr, QStringLiteral("CRITICAL ERROR"), QStringLiteral("Could not start DoruzaDuraziDA"),
                        QMessageBox::Ok);
}

}  // namespace

struct CCSWorkspace::Impl {
  using Callback = std::function<void(const QString&, const QString&, const QList<QVariant>&)>;

  LinkState state = LinkState::kNOT_STARTED;
  std::vector<tqcore::CCoreLinkPacket> queue;
  std::map<QString, Callback> commands;
  QString program;
  QString configuration;
  bool optirun = false;
  bool disabled = false;
  tqshm::CComSystemForCoreLink comSystem;
};

CCSWorkspace::CCSWorkspace(const QString& renderServerProgram, const QString& configurationFile, bool optirun)
    : QObject(nullptr), m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::CCSWorkspace");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  Manager().setup(&m_pImpl->comSystem);
  for (const SCommand& entry : kCOMMANDS) {
    const SCommand* pEntry = &entry;
    m_pImpl->commands[QString::fromLatin1(entry.command)] = [this, pEntry](const QString& workspace, const QString&,
                                                                          const QList<QVariant>& args) {
      if (args.size() < pEntry->minArgs) return;
      QByteArray payload = args.at(0).toByteArray();
      if (pEntry->minArgs >= 2) payload.append(args.at(1).toByteArray());
      const QString group = QString::fromLatin1(pEntry->group).arg(workspace, 0, QLatin1Char(' '));
      const QString property = QString::fromLatin1(pEntry->property);
      const QString type = QString::fromLatin1(pEntry->type);
      if (pEntry->direct) {
        corelinkSend(group, property, payload, type);
      } else {
        corelinkEnqueue(group, property, payload, type);
      }
    };
  }
  m_pImpl->program = renderServerProgram;
  m_pImpl->configuration = configurationFile;
  m_pImpl->optirun = optirun;
  m_pImpl->disabled =
      tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>().get<bool>("disable-render_server", false);

  auto* pTimer = new (std::nothrow) QTimer(this);
  TQ_BUG_IF(nullptr == pTimer, "Could not allocate timer");
  if (nullptr == pTimer) return;
  pTimer->setInterval(1);
  connect(pTimer, &QTimer::timeout, this, &CCSWorkspace::slotOnTimeout);
  pTimer->start();
}

CCSWorkspace::~CCSWorkspace() {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::~CCSWorkspace");
  if (nullptr == m_pImpl) return;
  shutdown();
  // The manager keeps no pointer to a transport that is about to go.
  auto& manager = Manager();
  if (manager.communicationSystem() == &m_pImpl->comSystem) manager.setup(nullptr);
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSWorkspace::link() {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::link");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  shutdown();
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const std::string folder = manager.service<tqcore::CCSConfiguration>().get<std::string>("system.log", ".");
  const std::string stamp = detail::WorkspaceLocalTime();
  char logPath[256];
  tqcore::TqF(logPath, sizeof(logPath), "%s/render-server_%s_%u.log", folder.c_str(), stamp.c_str(),
              static_cast<unsigned>(detail::WorkspaceProcessId()));

  const std::string program = m_pImpl->program.toLocal8Bit().toStdString();
  const std::string configuration = m_pImpl->configuration.toLocal8Bit().toStdString();
  std::vector<std::string> args;
  if (m_pImpl->optirun) {
    args = {"optirun", "--", program, "--config-file", configuration, "--log-file", logPath};
  } else {
    args = {program, "--config-file", configuration, "--log-file", logPath};
    const std::string consoleDefault = manager.service<tqcore::CCSGlobals>().get<std::string>("app-console", "NO");
    if (manager.service<tqcore::CCSConfiguration>().get<std::string>("app-console", consoleDefault) == "YES") {
      args.emplace_back("--app-console");
    }
  }
  if (!Manager().request(args)) ShowStartFailure();
  m_pImpl->state = LinkState::kLINKED;
}

void CCSWorkspace::shutdown() {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::shutdown");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  m_pImpl->state = LinkState::kSHUT_DOWN;
}

tqcore::CCSCoreLink& CCSWorkspace::corelink() { return Manager().corelink(); }

// Makes the next packet, starting the render server first when the link is not up; false
// when the render server is disabled (nothing made).
static bool MakeWorkspacePacket(CCSWorkspace& workspace, bool disabled, bool linked, uint32_t& count,
                                tqcore::CCoreLinkPacket& packet, const QString& group, const QString& property,
                                const QByteArray& payload, const QString& type) {
  if (disabled) return false;
  if (!linked) workspace.link();
  ++count;
  // The packet maker refuses to copy zero bytes; an empty value (an unset directory, an empty
  // text) is made from one zero byte and then marked empty, which is the same packet.
  const bool empty = payload.isEmpty();
  const char zero = '\0';
  tqcore::CCSCoreLink::MakePacket(packet, count, group.toLocal8Bit().constData(), property.toLocal8Bit().constData(),
                                  type.toLocal8Bit().constData(), empty ? &zero : payload.constData(),
                                  empty ? 1u : static_cast<uint64_t>(payload.size()));
  if (empty) packet.u8Size = 0;
  return true;
}

void CCSWorkspace::corelinkEnqueue(const QString& group, const QString& property, const QByteArray& payload,
                                   const QString& type) {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::corelinkEnqueue");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  tqcore::CCoreLinkPacket packet{};
  if (!MakeWorkspacePacket(*this, m_pImpl->disabled, m_pImpl->state == LinkState::kLINKED, m_u32Count, packet,
                           group, property, payload, type)) {
    return;
  }
  m_pImpl->queue.push_back(packet);
}

void CCSWorkspace::corelinkSend(const QString& group, const QString& property, const QByteArray& payload,
                                const QString& type) {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::corelinkSend");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  tqcore::CCoreLinkPacket packet{};
  if (!MakeWorkspacePacket(*this, m_pImpl->disabled, m_pImpl->state == LinkState::kLINKED, m_u32Count, packet,
                           group, property, payload, type)) {
    return;
  }
  if (!Manager().scheduleForSending(packet)) {
    tqcore::CCSNotifier::FireAlert("qui_workspace", "ALERT-CRITICAL", "%s", "CoreLink: packet schedule failed!");
  }
}

void CCSWorkspace::corelinkSet(const QString& group, const QString& property, const QString& value,
                               const QString& type) {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::corelinkSet");
  corelinkSend(group, property, value.toLocal8Bit(), type);
}

void CCSWorkspace::commandSend(const QString& workspace, const QString& command, const QList<QVariant>& args) {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::commandSend");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  auto it = m_pImpl->commands.find(command);
  if (it == m_pImpl->commands.end()) {
    ___ct.logE(nullptr, "UKNOWN COMMAND = %s", command.toLocal8Bit().constData());
    return;
  }
  const Impl::Callback& fn = it->second;
  TQ_BUG_IF(!fn, "Callback cannot be empty");
  if (!fn) return;
  fn(workspace, command, args);
}

// The render server's image of a workspace is cleared first, so it never shows two images.
static void NotifyImage(const QString& workspace, const char* event, const QByteArray& payload) {
  const QByteArray sender = workspace.toLocal8Bit();
  tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>().notify(
      sender.constData(), event,
      // A buffer needs a gross size above 0; an empty payload is a count of 0 over its NUL.
      tqcore::CBuffer::AssumeInside(payload.constData(), static_cast<uint64_t>(payload.size()) + 1,
                                    static_cast<uint64_t>(payload.size())));
}

void CCSWorkspace::imageClr(const QString& workspace) {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::imageClr");
  const QString group = QStringLiteral("full_res_%1").arg(workspace, 0, QLatin1Char(' '));
  corelinkSet(group, QStringLiteral("image"), QString::fromLatin1(kNO_IMAGE), QStringLiteral("string"));
  NotifyImage(workspace, kEV_IMAGE_CLEARED, QByteArray());
}

void CCSWorkspace::imageSet(const QString& workspace, const QString& key) {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::imageSet");
  const QString group = QStringLiteral("full_res_%1").arg(workspace, 0, QLatin1Char(' '));
  corelinkSet(group, QStringLiteral("image"), QString::fromLatin1(kNO_IMAGE), QStringLiteral("string"));
  corelinkSet(group, QStringLiteral("image"), key, QStringLiteral("string"));
  NotifyImage(workspace, kEV_IMAGE_ADDED, key.toLocal8Bit());
}

const CCSWorkspace::Stats& CCSWorkspace::stats() const { return m_stats; }

void CCSWorkspace::slotOnTimeout() {
  TQ_TRACE_SCOPE("tqqui::CCSWorkspace::slotOnTimeout");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  auto& manager = Manager();
  if (m_pImpl->state == LinkState::kLINKED && !m_pImpl->queue.empty()) {
    size_t handed = 0;
    while (handed < 3 && handed < m_pImpl->queue.size()) {
      if (!manager.scheduleForSending(m_pImpl->queue[handed])) {
        tqcore::CCSNotifier::FireAlert("qui_workspace", "ALERT-CRITICAL", "%s", "CoreLink: packet schedule failed!");
        break;
      }
      ++handed;
      ++m_stats.u64Dequeued;
    }
    m_pImpl->queue.erase(m_pImpl->queue.begin(), m_pImpl->queue.begin() + static_cast<std::ptrdiff_t>(handed));
  }
  manager.loopBody();
}

}  // namespace tqqui
