#pragma once
// Definitions of the part every feature interface shares (see TQQUI_SIF_COMMON).
#include "qui_sif_interfaces.h"

#define TQQUI_SIF_DEFINE(Name)                                                          \
  const QString Name::Type = QStringLiteral("tqqui::" #Name);                           \
  Name::Name(const tqcore::CProperties& properties) : CSessionItemFeature(properties) {} \
  Name::~Name() = default;                                                              \
  QString Name::type() const { return Type; }
