#include "platform/ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

namespace kestrune {

QStringList translationFolders(const QString& programDir, const QString& buildDir) {
    QStringList folders;
    const QString program = QDir(programDir).canonicalPath();
    if (!buildDir.isEmpty() && !program.isEmpty() && program == QDir(buildDir + "/app").canonicalPath())
        folders << QDir::cleanPath(buildDir + "/translations");
    folders << QDir::cleanPath(programDir + "/../share/kestrune/translations");
    return folders;
}

QTranslator* installTranslation(QCoreApplication& app, const QLocale& locale, const QStringList& folders) {
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        // Tries "kestrune_de_DE", then "kestrune_de", for each of the user's languages in turn.
        if (translator->load(locale, "kestrune", "_", folder) &&
            QCoreApplication::installTranslator(translator)) {
            // The toolkit's own texts (a dialog's buttons, a field's context menu) in the same language;
            // only with ours, so an English window never gets another language's buttons.
            auto* toolkit = new QTranslator(&app);
            if (!toolkit->load(QLocale(translator->language()), "qtbase", "_",
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
                !QCoreApplication::installTranslator(toolkit))
                delete toolkit;
            return translator;
        }
        delete translator;
    }
    return nullptr;
}

std::string translated(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

QString coreText(const char* source) {
    return QCoreApplication::translate(coreTextContext, source);
}

const Wording& windowWording() {
    struct Window : Wording {
        std::string operator()(const char* source) const override {
            return QCoreApplication::translate(coreTextContext, source).toStdString();
        }
    };
    static const Window window;
    return window;
}

QString localizedNumbers(const QString& text, const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point == ".") return text;
    // The texts it is given hold readings, whose only dots between digits are decimal points; a dot
    // ending a sentence is left as it is.
    static const QRegularExpression decimal(QStringLiteral("(?<=\\d)\\.(?=\\d)"));
    QString out = text;
    out.replace(decimal, point);
    return out;
}

}  // namespace kestrune
