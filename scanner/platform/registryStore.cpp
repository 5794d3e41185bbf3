#include "platform/registryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>

namespace {

QMutex pathMutex;
QString chosenPath;
std::atomic<int> opens{0};

QString groupOf(const QString& key)
{
    QString group = key;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group;
}

// One settings object per operation, entered at the key.
struct Store {
    explicit Store(const QString& key) : settings(platform::registryStore::filePath(), QSettings::IniFormat)
    {
        ++opens;
        settings.beginGroup(groupOf(key));
    }
    QSettings settings;
};

// QSettings can report success for a file cut short when its buffer is only
// flushed at close (a full disk, a file size limit): the saved file is read
// back through a copy of its own, which no settings cache knows, and must hold
// every value the writer holds.
bool savedAsWritten(QSettings& written)
{
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("check.ini"));
    if (!scratch.isValid() || !QFile::copy(written.fileName(), copy))
        return false;
    QSettings check(copy, QSettings::IniFormat);
    const QStringList keys = written.allKeys();
    if (check.status() != QSettings::NoError || check.allKeys().size() != keys.size())
        return false;
    for (const QString& key : keys) {
        if (check.value(key) != written.value(key))
            return false;
    }
    return true;
}

} // namespace

namespace platform {

QStringList registryStore::childGroups(const QString& key)
{
    Store store(key);
    return store.settings.childGroups();
}

QStringList registryStore::valueNames(const QString& key)
{
    Store store(key);
    return store.settings.childKeys();
}

bool registryStore::setString(const QString& key, const QString& name, const QString& value)
{
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    Store store(key);
    store.settings.setValue(name, value);
    store.settings.sync();
    if (store.settings.status() != QSettings::NoError)
        return false;
    store.settings.endGroup();
    return savedAsWritten(store.settings);
}

QString registryStore::filePath()
{
    QMutexLocker lock(&pathMutex);
    if (!chosenPath.isEmpty())
        return chosenPath;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korvoScanner/registry.ini");
}

void registryStore::setFilePath(const QString& path)
{
    QMutexLocker lock(&pathMutex);
    chosenPath = path;
}

int registryStore::openCount()
{
    return opens.load();
}

} // namespace platform
