#pragma once
// The window's texts in the user's language: Kestrune's own translation, looked up by locale in the
// folders a copy of the program has them in. Data out (JSON, CSV, metrics) and the desktop's system
// texts are never translated.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <string>

#include "core/model/wording.h"

class QCoreApplication;
class QTranslator;

namespace kestrune {

// Where a program in `programDir` finds its .qm files: the build tree's folder when it runs from that
// build tree (`buildDir`), then the install's share folder beside its bin folder.
QStringList translationFolders(const QString& programDir, const QString& buildDir);

// Installs the first translation for `locale` found in `folders` on `app`, which owns it; null when
// there is none. English needs none: the texts are written in it.
QTranslator* installTranslation(QCoreApplication& app, const QLocale& locale, const QStringList& folders);

// `source` in the user's language, for the models that compose their texts as std::string; the
// English source where no translation is installed (as in their tests). lupdate reads its calls as
// QCoreApplication::translate's (-tr-function-alias translate+=translated).
std::string translated(const char* context, const char* source);
// Core's texts in the user's language; `filled` fills their patterns.
const Wording& windowWording();
// One text core marked with KESTRUNE_TEXT, in the user's language.
QString coreText(const char* source);

// A number as the locale writes it inside an already formatted text: "45.0 °C" becomes "45,0 °C" in
// German. The models format numbers locale-free, as data out needs them; the window converts here.
QString localizedNumbers(const QString& text, const QLocale& locale = QLocale());

}  // namespace kestrune
