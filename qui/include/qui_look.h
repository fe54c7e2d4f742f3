#pragma once
// Looks of the whole application: "<style>::<theme>", a Qt widget style and one of the themes
// "Dark", "Darkino", "Spectral", "Mountain", "Desert", "Water", "Earth" (palette and style sheet).
#include <QString>

#include "qui_export.h"

namespace tqqui {

// Sets the application style for any non-empty look; a known theme also replaces the
// application palette and style sheet. An empty look changes nothing.
TQQUI_API void LookApply(const QString& look);

}  // namespace tqqui
