// The maker's details the about box shows, kept together so a new address or
// year is a one-line change.
#pragma once

#include <QString>

// Opened by a click on the logo.
inline const QString MakerWebAddress = QStringLiteral("https://velzor.example/");
// Shown under the logo and opened, behind "mailto:", by a click on it.
inline const QString MakerMailAddress = QStringLiteral("geral@velzor.example");
// Short enough for the 172-pixel line even in the wider fallback faces.
inline const QString MakerCopyright = QStringLiteral("Copyright \u00A9 2026 Velzor, Lda.");
