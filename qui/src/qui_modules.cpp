// Process-wide objects of the kit, built while the library loads in the order written here:
// the trace modules up to the main window's, the main window's language tables, the remaining
// trace modules, the item type texts and the kit's entry "QUI" in the sub-framework table.
#include "qui_modules.h"

#include "core_framework.h"
#include "qui_basic_tree_item.h"
#include "qui_info.h"
#include "qui_language_tables.h"
#include "qui_session_item.h"

namespace tqqui {

namespace detail {
#define TQQUI_DEFINE_KIT_MODULE(id, name) ::tqcore::CCoreTraceModule gKitModule##id(name, nullptr);
TQQUI_KIT_MODULES_BEFORE_TABLES(TQQUI_DEFINE_KIT_MODULE)
}  // namespace detail

const QMap<QString, QString> kLANGUAGE_CODE_BY_PREFIX{{"En", "en"}, {"It", "it"}, {"Fr", "fr"}};
const QMap<QString, QString> kLANGUAGE_NAME_BY_CODE{{"en", "English"}, {"it", "Italiano"}, {"fr", "Francaise"}};

namespace detail {
TQQUI_KIT_MODULES_AFTER_TABLES(TQQUI_DEFINE_KIT_MODULE)
#undef TQQUI_DEFINE_KIT_MODULE
}  // namespace detail

const QString CBasicTreeItem::kTYPETAG = QStringLiteral("NONE");
const QString CSessionItem::kTYPETAG = QStringLiteral("SessionItem");

namespace {

constexpr uint32_t kQuiVersion = tqcore::PackVersion(2, 0, 0, 0);
constexpr const char* kQuiVersionText = "2.0.0";
constexpr const char* kQuiBuildTag = "LX-1";
constexpr const char* kQuiTags = "NO-TI/";

}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kQuiVersion, kQuiVersionText, kQuiBuildTag, kQuiTags)

namespace {

struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("QUI");

}  // namespace

}  // namespace tqqui
