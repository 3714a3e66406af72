/*
 * Loads Qt's Chinese translations from Qt's own translation folder and installs them, with the
 * application as their owner.
 */
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *InstallQtTranslations(QCoreApplication &application)
{
    auto *translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // Either failure leaves nothing installed, so the translator is freed and the caller gets
        // nullptr.
        delete translator;
        return nullptr;
    }
    return translator;
}
