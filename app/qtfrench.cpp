/*
 * Tries the folders in order and keeps the first translator that both loads and installs.
 */
#include "app/qtfrench.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qtfrench {

bool install(QCoreApplication &app)
{
    const QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(&app);
        // The locale lookup falls back from qtbase_fr_FR to qtbase_fr, so the general French file
        // is enough.
        if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                             QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            return true;
        }
        // As a child of app, a failed translator would otherwise live until app is destroyed.
        delete translator;
    }
    return false;
}

} // namespace qtfrench
