#pragma once
// The main window's language tables, built when the kit loads and never changed afterwards.
#include <QMap>
#include <QString>

#include "qui_export.h"

namespace tqqui {

// First two characters of a language chooser entry -> language code ("En" -> "en").
TQQUI_API extern const QMap<QString, QString> kLANGUAGE_CODE_BY_PREFIX;
// Language code -> chooser entry ("en" -> "English").
TQQUI_API extern const QMap<QString, QString> kLANGUAGE_NAME_BY_CODE;

}  // namespace tqqui
